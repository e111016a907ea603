// vandrel-dde: one DDE conversation from the command line.

#include "platform/bus/dde.h"
#include "platform/core/clock.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

const char kUsage[] =
    "usage: vandrel-dde [--timeout SECONDS] SERVICE TOPIC OPERATION...\n"
    "  execute COMMAND   send an execute to the topic\n"
    "  request ITEM      request an item; the answer is printed on a line of its own\n"
    "  poke ITEM DATA    poke data into an item\n"
    "The operations run in order in one conversation; the first failure ends it.\n"
    "Exit status: 0 done, 1 usage, 2 server not found, 3 topic not found,\n"
    "4 item not found, 5 any other failure.\n";

int usage()
{
    std::fputs(kUsage, stderr);
    return 1;
}

// Maps client errors to the exit statuses given in the usage text. Every other error kind becomes
// 5.
int exitCodeFor(platform::bus::DdeError error)
{
    using platform::bus::DdeError;
    switch (error) {
    case DdeError::ServerNotFound:
        return 2;
    case DdeError::TopicNotFound:
        return 3;
    case DdeError::ItemNotFound:
        return 4;
    default:
        return 5;
    }
}

// Prints the client's last error text and returns the matching exit status.
int failed(const platform::bus::DdeClient &client)
{
    std::fprintf(stderr, "vandrel-dde: %s\n", client.lastErrorText().toUtf8().constData());
    return exitCodeFor(client.lastError());
}

}  // namespace

int main(int argc, char **argv)
{
    // The timeout covers the whole conversation from here on.
    const platform::Stopwatch started;
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int timeoutSeconds = 0;
    if (args.value(0) == QLatin1String("--help") || args.value(0) == QLatin1String("-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // --timeout is recognised only as the first argument and must be a positive whole number of
    // seconds.
    if (args.value(0) == QLatin1String("--timeout")) {
        bool ok = false;
        timeoutSeconds = args.value(1).toInt(&ok);
        if (!ok || timeoutSeconds <= 0)
            return usage();
        args = args.mid(2);
    }
    // At least a service, a topic and one operation word are needed. Missing operands are caught
    // inside the loop.
    if (args.size() < 3)
        return usage();

    platform::bus::DdeClient client(args.at(0));
    if (timeoutSeconds > 0)
        client.setTimeout(std::chrono::seconds(timeoutSeconds), started);
    if (!client.connectTopic(args.at(1)))
        return failed(client);

    // i moves forward by the width of each operation: two words for execute and request, three for
    // poke. Verbs are case-insensitive. An unknown verb or a missing operand exits with 1, even
    // after earlier operations have already run.
    for (qsizetype i = 2; i < args.size();) {
        const QString op = args.at(i).toLower();
        if (op == QLatin1String("execute") && i + 1 < args.size()) {
            if (!client.execute(args.at(i + 1)))
                return failed(client);
            i += 2;
        } else if (op == QLatin1String("request") && i + 1 < args.size()) {
            const auto answer = client.request(args.at(i + 1));
            if (!answer)
                return failed(client);
            std::printf("%s\n", answer->toUtf8().constData());
            std::fflush(stdout);
            i += 2;
        } else if (op == QLatin1String("poke") && i + 2 < args.size()) {
            if (!client.poke(args.at(i + 1), args.at(i + 2)))
                return failed(client);
            i += 3;
        } else {
            return usage();
        }
    }
    // Disconnects only on the success path. Every failure returns early.
    client.disconnect();
    return 0;
}
