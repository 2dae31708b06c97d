#include "CliSettings.h"
#include "ZqCommandDispatcher.h"
#include "ZqCommandRegistry.h"
#include "ZqDataParser.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<ZqCommandDispatcher> g_dispatcher;

void cleanup()
{
    g_dispatcher.reset();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // One settings store for the program and the library.
    QCoreApplication::setOrganizationName(CliSettings::ORGANISATION);
    QCoreApplication::setApplicationName(CliSettings::APPLICATION);
    QCoreApplication::setApplicationVersion(QStringLiteral("%1.%2.%3").arg(1).arg(0).arg(0));

    setupCommands();
    std::atexit(cleanup);

    const zq_app_args_t args = ZqDataParser::parseCliArguments(app, ZqCommandRegistry::helpTable());
    g_dispatcher = std::make_unique<ZqCommandDispatcher>(nullptr, args);
    g_dispatcher->start();

    const int status = app.exec();
    std::fflush(stdout);
    std::fflush(stderr);
    return status;
}
