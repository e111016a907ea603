// The typed wrappers of the host's objects against the in-test host: walking
// from the application to a layer, the empty-object rule, arguments left out.

#include "testhost.h"
#include "vandrel/cadlink/iacadapplication.h"

using namespace vandrel;
using testhost::HostFixture;

namespace {

using WrapperTest = HostFixture;

TEST_F(WrapperTest, FromTheApplicationToOneLayer)
{
    // The ProgID is given in lower case here and still finds the class the fixture registered
    // under a different spelling.
    IACADAPPLICATION app(QStringLiteral("autocad.application"), options);
    EXPECT_EQ(app.className(), platform::Symbol("IACADAPPLICATION"));
    EXPECT_EQ(app.Version(), QStringLiteral("15.0"));
    EXPECT_EQ(app.Caption(), QStringLiteral("AutoCAD Map 2000 - [Zeichnung1.dwg]"));
    app.SetVisible(true);
    EXPECT_TRUE(app.Visible());
    // The host starts with two modules, which come back as one array value.
    EXPECT_EQ(app.ListArx().toArray()->size(), 2u);

    const auto preferences = app.Preferences();
    ASSERT_TRUE(preferences);
    preferences->SetSupportPath(QStringLiteral("/opt/zod/sys;/opt/zod/gfk"));
    preferences->SetTemplateDwgPath(QStringLiteral("/opt/zod/vorlagen"));
    preferences->SetActiveProfile(QStringLiteral("Vandrel"));
    EXPECT_EQ(preferences->SupportPath(), QStringLiteral("/opt/zod/sys;/opt/zod/gfk"));
    EXPECT_EQ(preferences->TemplateDwgPath(), QStringLiteral("/opt/zod/vorlagen"));
    EXPECT_EQ(preferences->ActiveProfile(), QStringLiteral("Vandrel"));

    const auto document = app.ActiveDocument();
    ASSERT_TRUE(document);
    EXPECT_EQ(document->GetVariable(QStringLiteral("users1")), Value("vorher"));
    // Layers comes back as a plain Value; objectAs gives the typed wrapper for it.
    const auto layers = document->Layers().objectAs<IACADLAYERS>();
    ASSERT_TRUE(layers);
    EXPECT_EQ(layers->Count(), 2);
    // The host matches names without case, so "baugrenze" finds BAUGRENZE.
    const auto layer = layers->Item(Value("baugrenze"));
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->Name(), QStringLiteral("BAUGRENZE"));
    EXPECT_EQ(layer->Color(), 7);
    layer->SetColor(3);
    layer->SetFreeze(true);
    layer->SetLayerOn(false);
    layer->SetLock(true);
    layer->SetLinetype(QStringLiteral("DASHED"));
    layer->SetName(QStringLiteral("BAUGRENZE_ALT"));
    // A second wrapper of the same layer sees the changes.
    const auto again = layers->Item(Value(1));
    ASSERT_TRUE(again);
    EXPECT_NE(again, layer);
    EXPECT_EQ(again->Name(), QStringLiteral("BAUGRENZE_ALT"));
    EXPECT_EQ(again->Color(), 3);
    EXPECT_TRUE(again->Freeze());
    EXPECT_FALSE(again->LayerOn());
    EXPECT_TRUE(again->Lock());
    EXPECT_EQ(again->Linetype(), QStringLiteral("DASHED"));

    // Two calls give two wrappers of the same document.
    EXPECT_NE(app.ActiveDocument(), document);
    app.Quit();
    EXPECT_TRUE(state.journal.contains(QStringLiteral("Quit")));
}

TEST_F(WrapperTest, MembersReturningNoObjectGiveAnEmptyObject)
{
    IACADAPPLICATION app(QStringLiteral("AutoCAD.Application"), options);
    const auto document = app.ActiveDocument();
    ASSERT_TRUE(document);
    // For a path containing fehlt the host returns no object, and the wrapper turns that into an
    // empty result.
    EXPECT_FALSE(document->Open(QStringLiteral("/plaene/fehlt.dwg")));
    const auto opened = document->Open(QStringLiteral("ohne-layer.dwg"));
    ASSERT_TRUE(opened);
    // Layers that are not an object come back as they are.
    EXPECT_EQ(opened->Layers(), Value(0));
    // An unknown layer name gives an empty value, which the typed Item reports as no layer.
    EXPECT_FALSE(document->Layers().objectAs<IACADLAYERS>()->Item(Value("gibtsnicht")));
    state.hasDocument = false;
    // With hasDocument false the host has no document to return, so ActiveDocument is empty.
    EXPECT_FALSE(app.ActiveDocument());
}

TEST_F(WrapperTest, ArgumentsLeftOutAreNotSent)
{
    IACADAPPLICATION app(QStringLiteral("AutoCAD.Application"), options);
    const auto document = app.ActiveDocument();
    ASSERT_TRUE(document->New());
    ASSERT_TRUE(document->New(QStringLiteral("acadiso.dwt")));
    document->SaveAs();
    document->SaveAs(QStringLiteral("/plaene/b1.dwg"));
    // An argument left out appears as "()", not as an empty argument, so the wrapper sends nothing
    // at all in its place.
    EXPECT_EQ(state.journal, (QStringList{QStringLiteral("New()"), QStringLiteral("New(acadiso.dwt)"),
                                          QStringLiteral("SaveAs()"), QStringLiteral("SaveAs(/plaene/b1.dwg)")}));
    // A call the host cannot take reaches the caller as an error.
    EXPECT_THROW(document->Layers().objectAs<IACADLAYERS>()->Item(), platform::bus::AutomationError);
}

TEST_F(WrapperTest, NoHostNoApplication)
{
    // With the server stopped and the class's local server entry pointing at a missing program,
    // nothing can be started, so the constructor throws.
    server->stop();
    ASSERT_TRUE(platform::bus::setClassesRootDefault(QStringLiteral("CLSID\\") + testhost::kHostClass.toString() +
                                               QStringLiteral("\\LocalServer32"),
                                           QStringLiteral("/nonexistent/acad")));
    EXPECT_THROW(IACADAPPLICATION(QStringLiteral("AutoCAD.Application"), options), platform::bus::AutomationError);
}

}  // namespace
