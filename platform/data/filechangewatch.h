#pragma once
// What shows a table's rows as it built them itself (a tree, a list) renews
// it when the rows change as a whole: FileChangeWatch runs a function
// whenever the watched server tells its clients kNotifyFileChange (rows
// reloaded in bulk, or the table opened again on new files).

#include "platform/data/dataserver.h"

#include <functional>

namespace platform::data {

class FileChangeWatch final : public DataClient {
public:
    explicit FileChangeWatch(std::function<void()> renew) : renew_(std::move(renew)) {}
    ~FileChangeWatch() override { watch(nullptr); }
    FileChangeWatch(const FileChangeWatch &) = delete;
    FileChangeWatch &operator=(const FileChangeWatch &) = delete;

    // Watches this server from now on, and no other; nullptr: none.
    void watch(DataServer *server);
    void Notify(int code, const Value &description) override;
    void ServerGone(DataServer *server) override;

private:
    std::function<void()> renew_;
    DataServer *server_ = nullptr;
};

}  // namespace platform::data
