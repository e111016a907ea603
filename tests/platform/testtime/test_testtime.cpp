// VANDREL_TEST_TIME_FACTOR as ctest's limits and the tests' own waits take
// it: on every form of it both scale alike, or both stay unscaled.

#include "tests/platform/testtime.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// ctest's limit of this test, in seconds, when VANDREL_TEST_TIME_FACTOR is
// text (nullptr: unset); -1 when ctest does not tell it.
double ctestLimit(const char *text)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QString::fromLatin1(testtime::kFactorVariable));
    if (text)
        env.insert(QString::fromLatin1(testtime::kFactorVariable), QString::fromUtf8(text));
    QProcess ctest;
    ctest.setProcessEnvironment(env);
    ctest.setWorkingDirectory(QStringLiteral(VANDREL_TEST_BINARY_DIR));
    ctest.start(QStringLiteral(VANDREL_CTEST),
                {QStringLiteral("--show-only=json-v1"), QStringLiteral("-R"), QStringLiteral("^test_platform_testtime$")});
    if (!ctest.waitForFinished(testtime::ms(60000)) || ctest.exitCode() != 0)
        return -1;
    for (const QJsonValue &test : QJsonDocument::fromJson(ctest.readAllStandardOutput())[u"tests"].toArray()) {
        if (test[u"name"].toString() != u"test_platform_testtime")
            continue;
        for (const QJsonValue &property : test[u"properties"].toArray())
            if (property[u"name"].toString() == u"TIMEOUT")
                return property[u"value"].toDouble();
    }
    return -1;
}

TEST(TestTimeFactor, CtestsLimitsAndTheTestsWaitsTakeEveryFormAlike)
{
    struct Case {
        const char *text;
        std::optional<long long> permille;  // nullopt: no factor, nothing is scaled
    };
    const Case cases[] = {
        {"3", 3000},       {"1.5", 1500},         {".5", 500},          {"2.", 2000},
        {"1.2345", 1234},  {"", 1000},            {"1e1", std::nullopt}, {"abc", std::nullopt},
        {"0", std::nullopt}, {"0.0004", std::nullopt}, {"-1", std::nullopt}, {" 2", std::nullopt},
        {".", std::nullopt}, {"1.5.", std::nullopt}, {"1000000", std::nullopt},
    };
    const double unscaled = ctestLimit(nullptr);
    ASSERT_GT(unscaled, 0) << "ctest does not tell this test's limit";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(testtime::factorPermille(c.text), c.permille);
        const long long permille = c.permille.value_or(1000);
        EXPECT_DOUBLE_EQ(testtime::factorOf(c.text), double(permille) / 1000 * VANDREL_TEST_BUILD_TIME_FACTOR);
        EXPECT_EQ(ctestLimit(c.text), double((qint64(unscaled) * permille + 999) / 1000));
    }
}

}  // namespace
