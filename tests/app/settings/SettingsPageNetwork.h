#pragma once

// The start the Settings page's network tests share: the map builder's
// discover-and-read into a model, and the page on show over it.

#include "MapBuilder.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "SettingsPage.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace SettingsPageNetwork {

// Discover and read, as the main window's command does it; the builder
// hears the read and write ends. False when the job did not end in time.
inline bool discoverAndRead(MapBuilder &builder, MapModel &model, int timeoutMs)
{
    NetworkActivity *activity = NetworkActivity::getInstance();
    builder.setMapModel(&model);
    QObject::connect(activity, &NetworkActivity::signalDeviceReadEnd, &builder, &MapBuilder::handleDeviceReadEnd);
    QObject::connect(activity, &NetworkActivity::signalDeviceWriteEnd, &builder, &MapBuilder::handleDeviceWriteEnd);
    QSignalSpy ended(activity, &NetworkActivity::signalDeviceControlTaskEnded);
    builder.discoverAndRead({"address", "output", "settings", "information", "statistics"}, 1);
    return ended.wait(timeoutMs) || !ended.isEmpty();
}

// The page on show over the model, reloaded when the builder changes it.
inline std::unique_ptr<SettingsPage> shownPage(MapModel &model, MapBuilder &builder)
{
    auto page = std::make_unique<SettingsPage>();
    page->setMapModel(&model);
    page->resize(700, 1400);
    page->show();
    if (!QTest::qWaitForWindowExposed(page.get()))
        return nullptr;
    page->setActive(true);
    QObject::connect(&builder, &MapBuilder::signalMapModelChange, page.get(), &SettingsPage::refreshCurrentPage);
    return page;
}

} // namespace SettingsPageNetwork
