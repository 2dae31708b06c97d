#include "ZqCommandLoadMap.h"

#include "ZqMapProcessor.h"

ZqCommandLoadMap::ZqCommandLoadMap() = default;
ZqCommandLoadMap::~ZqCommandLoadMap() = default;

bool ZqCommandLoadMap::validate()
{
    if (!m_command.options.fileName.isEmpty())
        return true;
    logRefusal(tr("requires the option --fileName."));
    return false;
}

bool ZqCommandLoadMap::run()
{
    m_processor = std::make_unique<ZqMapProcessor>();
    connect(m_processor.get(), &ZqMapProcessor::publish, this, &ZqCommandAbstract::publish);
    // The map is printed without it: the run has failed.
    connect(m_processor.get(), &ZqMapProcessor::recordRefused, this,
            [this](const QString &type, qint64 line, const QString &reason) {
                logRefusal(QStringLiteral("did not print the %1 record at line %2 of \"%3\": %4.")
                               .arg(type)
                               .arg(line)
                               .arg(m_command.options.fileName, reason));
                markOperationFailed();
            });
    if (!m_processor->loadFile(m_command.options.fileName)) {
        logRefusal(QStringLiteral("cannot read the map file \"%1\": %2.")
                       .arg(m_command.options.fileName, m_processor->errorString()));
        markOperationFailed();
    }
    startExecuteTimer(EXECUTE_TIMEOUT_MS);
    return true;
}

void ZqCommandLoadMap::onCleanup()
{
    if (!m_processor)
        return;
    disconnect(m_processor.get(), &ZqMapProcessor::publish, this, &ZqCommandAbstract::publish);
    m_processor.reset();
}
