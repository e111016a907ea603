#pragma once
// The licence-terms viewer: the text of LIZENZ.TXT, read-only.

#include "platform/gui/dialogwindow.h"

#include <memory>

namespace Ui {
class WDLGLIZENZ_VO;
}

namespace vandrel {

class WDLGLIZENZ : public platform::gui::DialogWindow {
public:
    // file: the licence text to show (LIZENZ.TXT of the work folder).
    WDLGLIZENZ(platform::gui::Window *owner, const QString &file);
    ~WDLGLIZENZ() override;
    const platform::gui::Handlers &handlers() const override;
    void PB_OK() { EndDialog(1); }
    QString text() const;

protected:
    // Esc and the close box end the viewer as its one button does.
    void reject() override { PB_OK(); }

public:

private:
    std::unique_ptr<Ui::WDLGLIZENZ_VO> ui_;
};

}  // namespace vandrel
