// Renders the Address page to PNG for review: a laid-out port at 100 % and
// 200 %, an overlap, a selected block and a drag highlight.
#include "AddressPage.h"
#include "AddressingTestKit.h"
#include "DmxMapFixture.h"
#include "DmxMapScene.h"
#include "DmxMapView.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QTest>

namespace {
void save(QWidget &widget, const QString &dir, const QString &name)
{
    QCoreApplication::processEvents();
    const QString path = QDir(dir).filePath(name);
    if (!widget.grab().save(path))
        qFatal("cannot write %s", qPrintable(path));
    printf("%s\n", qPrintable(path));
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    AddressingTestKit::useFixedFont();
    DmxMapView::setAcceptDragsWithoutSource(true);

    AddressingTestKit::Installation net;
    const QStringList names{"Lobby cove", "Stair wash", "Atrium LED bar with a long name", "Door", "Canopy"};
    const QList<int> channels{3, 4, 12, 1, 5};
    int start = 0;
    for (int i = 0; i < names.size(); ++i) {
        net.addLight(channels.at(i), start, 0, 0x001200010000ULL + quint64(i) * 0x1111, names.at(i));
        start += channels.at(i) + 2;
    }
    AddressPage page;
    page.setMapModel(&net.model);
    page.resize(1100, 640);
    page.show();
    if (!QTest::qWaitForWindowExposed(&page))
        return 1;
    page.setActive(true);
    page.handleTreeViewSelectedDataSupplysChanged(net.supply->uid(), 0);
    QMetaObject::invokeMethod(&page, "addAllFixturesToMap");
    // One block moved away from its address.
    page.dmxMapFixtures().value(net.lights.at(1)->uid())->setProxyDmxAddress(40);
    QMetaObject::invokeMethod(&page, "handleFixtureChangeOnDMXMap", Q_ARG(QSet<quint64>, {}), Q_ARG(bool, true));
    save(page, out, "address-page-100.png");

    auto *zoom = page.findChild<QComboBox *>("zoomComboBox");
    zoom->setCurrentText("200%");
    save(page, out, "address-page-200.png");
    zoom->setCurrentText("100%");

    page.dmxMapFixtures().value(net.lights.at(3)->uid())->setProxyDmxAddress(1);
    page.dmxMapScene()->update();
    save(page, out, "address-page-overlap.png");

    page.dmxMapFixtures().value(net.lights.at(2)->uid())->selectAllChannels(true);
    save(page, out, "address-page-selected.png");
    page.dmxMapScene()->deselectAll();

    QMimeData data;
    data.setData("fixture/x-fixture", AddressingTestKit::payload({{7, 7, 6}}));
    QWidget *viewport = page.mapView()->viewport();
    const QPoint at = page.dmxMapScene()->channelToPoint(64) + QPoint(40, 30);
    QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    save(page, out, "address-page-drag.png");
    return 0;
}
