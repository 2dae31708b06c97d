// DeviceTreeViewDelegate: row texts, pictures and colours, checked on the
// look it computes and on rendered images, and the click signals. Runs at
// scale 1 and, registered a second time, with QT_SCALE_FACTOR=2.
#include "DeviceItem.h"
#include "DeviceModel.h"
#include "DeviceSortFilterProxyModel.h"
#include "DeviceTreeViewDelegate.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

namespace {

using Look = DeviceTreeViewDelegate::RowLook;

// Appends one row below parent and fills it: name, type, then the extra role and value pairs. The
// result is a plain index of the source model, so callers must map it with View::p before handing
// it to the view or the delegate.
QModelIndex addRow(DeviceModel &model, const QModelIndex &parent, int type, const QString &name,
                   const QList<QPair<int, QVariant>> &values = {})
{
    // The row count before the insertion is the new row's number. Appending leaves the row numbers
    // of earlier siblings as they were, so the plain indexes that View keeps stay usable while it
    // adds more rows.
    const int r = model.rowCount(parent);
    model.insertRows(r, 1, parent);
    const QModelIndex index = model.index(r, 0, parent);
    model.setData(index, name, Qt::DisplayRole);
    model.setData(index, type, DeviceItem::TypeRole);
    for (const auto &value : values)
        model.setData(index, value.second, value.first);
    return index;
}

// A network with five supplies; the first has three ports and four fixtures.
struct View
{
    // Members are destroyed in reverse order, so the view goes before the proxy it shows, and the
    // proxy before its source model. The delegate pointer comes after view because its initialiser
    // takes the view's address.
    DeviceModel model;
    DeviceSortFilterProxyModel proxy;
    QTreeView view;
    DeviceTreeViewDelegate *delegate;
    QModelIndex network, supply, port1, port2, port3, fixture;

    // Builds the whole tree through the source model while the proxy and the view are already
    // attached. The texts and counts that the tests expect follow from the rows added here, so a
    // new row changes them.
    View()
        : delegate(new DeviceTreeViewDelegate(&view, &view))
    {
        // Keeps a parent visible when only a descendant matches. Without it a filter such as
        // "^Wash$" would drop the network, and the fixture with it.
        proxy.setRecursiveFilteringEnabled(true);
        proxy.setDynamicSortFilter(true);
        proxy.setSourceModel(&model);
        view.setModel(&proxy);
        view.setItemDelegate(delegate);
        // With no indentation a row's rectangle starts at the same x at every depth, so the tests
        // can use the same offsets from the left edge for networks, ports and fixtures.
        view.setIndentation(0);
        view.setHeaderHidden(true);
        view.setFrameShape(QFrame::NoFrame);
        // The fully expanded tree has 1 + 5 + 3 + 4 = 13 rows of 44 pixels, 572 in all, more than
        // the 500 of the view. A scroll bar would appear and take width from the rows.
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(376, 500);
        model.addNetwork(QStringLiteral("eth0"), QStringLiteral("10.0.0.1"), QStringLiteral("255.0.0.0"));
        network = model.index(0, 0);
        supply = addRow(model, network, DeviceItem::DATA_SUPPLY, QStringLiteral("Hall"),
                        {{DeviceItem::IPAddressRole, QStringLiteral("10.0.0.5")}});
        // Four more supplies, which with "Hall" make the five in "eth0 (5)".
        for (int s = 1; s < 5; ++s)
            addRow(model, network, DeviceItem::DATA_SUPPLY, QStringLiteral("Other %1").arg(s));
        port1 = addRow(model, supply, DeviceItem::PORT, QStringLiteral("Port 1"));
        port2 = addRow(model, supply, DeviceItem::PORT, QStringLiteral("Port 2"));
        // This port stays without fixtures, for the case of a port line that carries no count.
        port3 = addRow(model, supply, DeviceItem::PORT, QStringLiteral("Port 3"));
        fixture =
            addRow(model, port1, DeviceItem::FIXTURE, QStringLiteral("Cove 1"),
                   {{DeviceItem::SerialNumberRole, QStringLiteral("00ABCDEF")}, {DeviceItem::DMXAddressRole, 101}});
        // Gives the serial numbers 00000002 and 00000003. These two fixtures get no DMX address;
        // only "Cove 1" has one.
        for (int f = 2; f <= 3; ++f)
            addRow(model, port1, DeviceItem::FIXTURE, QStringLiteral("Cove %1").arg(f),
                   {{DeviceItem::SerialNumberRole, QStringLiteral("0000000%1").arg(f)}});
        addRow(model, port2, DeviceItem::FIXTURE, QStringLiteral("Wash"),
               {{DeviceItem::SerialNumberRole, QStringLiteral("00000009")}});
        proxy.setSortRoleForType(DeviceItem::DATA_SUPPLY, 0);
        // Has to come after the rows exist, since it opens what is there at the time. A row under
        // a closed parent has an empty visualRect, and the pixel checks would then look at the
        // wrong place.
        view.expandAll();
    }

    // Source index to proxy index. A row that the filter hides maps to an invalid index, so a test
    // must let the row through the filter before it asks for its look or rectangle.
    QModelIndex p(const QModelIndex &source) const { return proxy.mapFromSource(source); }

    // Builds by hand the style option a view would pass to its delegate, so that a look can be
    // computed without painting. The extra flags stand for selection or hover, which need not be
    // real in the view.
    QStyleOptionViewItem option(const QModelIndex &source, QStyle::State extra = {}) const
    {
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.rect = view.visualRect(p(source));
        // Assigned, not added: the state that initFrom took from the widget is dropped, so focus
        // or the mouse position cannot change a result.
        option.state = QStyle::State_Enabled | extra;
        const QModelIndex proxyIndex = p(source);
        // Asks the proxy, not the source model: a row whose children are all filtered out counts
        // as childless here.
        if (proxy.rowCount(proxyIndex) > 0)
            option.state |= QStyle::State_Children;
        if (view.isExpanded(proxyIndex))
            option.state |= QStyle::State_Open;
        return option;
    }

    Look look(const QModelIndex &source, QStyle::State extra = {}) const
    {
        return delegate->rowLook(option(source, extra), p(source));
    }

    // Shows the view, lets pending events run so that layout is done, and grabs the viewport. Each
    // call paints the current state anew, so two calls give a picture before and after a change.
    // At scale 2 the image has twice as many pixels each way.
    QImage render()
    {
        view.show();
        QApplication::processEvents();
        return view.viewport()->grab().toImage();
    }
};

double ratio(const QImage &image)
{
    return image.devicePixelRatio();
}

// The colour at a logical point of an image rendered at any scale.
QColor pixel(const QImage &image, int x, int y)
{
    // Aims at the middle of the logical pixel and cuts off the fraction. For x = 10, scale 1 gives
    // 10 + 0.5 - 0.5 = 10, and scale 2 gives 20 + 1 - 0.5 = 20.5, so device pixel 20.
    const double r = ratio(image);
    return image.pixelColor(int(x * r + r / 2 - 0.5), int(y * r + r / 2 - 0.5));
}

} // namespace

// Qt Test runs a slot ending in _data first and then its partner once for each row of the table.
// Every test that needs a tree builds its own View, so filters, selections and changed roles do
// not carry over.
class tst_DeviceTreeViewDelegate : public QObject
{
    Q_OBJECT

private slots:
    void countString_data();
    void countString();
    void rowHeight();
    void networkTexts();
    void supplyAndPortTexts();
    void icons_data();
    void icons();
    void selectedSpinnerFixture();
    void fontByPixelRatio();
    void backgrounds_data();
    void backgrounds();
    void dmxBox();
    void unconfirmedInItalics_data();
    void unconfirmedInItalics();
    void arrowAndElidedSecondLine();
    void searchHighlight();
    void editorEvents_data();
    void editorEvents();
    void clicksThroughTheView();
};

void tst_DeviceTreeViewDelegate::countString_data()
{
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("text");
    // Equal numbers are written once; different ones as shown/total. The leading space is part of
    // the result, so it can be appended straight to a name.
    QTest::newRow("all shown") << 5 << 5 << " (5)";
    QTest::newRow("some shown") << 2 << 5 << " (2/5)";
    QTest::newRow("none") << 0 << 0 << " (0)";
    QTest::newRow("1 of 4") << 1 << 4 << " (1/4)";
}

void tst_DeviceTreeViewDelegate::countString()
{
    QFETCH(int, shown);
    QFETCH(int, total);
    QTEST(DeviceTreeViewDelegate::getCountString(shown, total), "text");
}

void tst_DeviceTreeViewDelegate::rowHeight()
{
    View v;
    v.render();
    for (const QModelIndex &row : {v.network, v.supply, v.port1, v.fixture}) {
        QCOMPARE(v.view.visualRect(v.p(row)).height(), DeviceTreeViewDelegate::RowHeight);
        // The line above compares with the constant and this one with the number, so together they
        // pin RowHeight to 44, which the pixel offsets in the other tests rely on.
        QCOMPARE(v.delegate->sizeHint(v.option(row), v.p(row)).height(), 44);
    }
    // A font nearly as high as the row must not make the row grow: the height is fixed and not
    // derived from font metrics.
    QFont big = v.view.font();
    big.setPixelSize(40);
    v.view.setFont(big);
    QCOMPARE(v.delegate->sizeHint(v.option(v.fixture), v.p(v.fixture)).height(), 44);
}

void tst_DeviceTreeViewDelegate::networkTexts()
{
    View v;
    QCOMPARE(v.look(v.network).firstLine, QStringLiteral("eth0 (5)"));
    QCOMPARE(v.look(v.network).secondLine, QStringLiteral("10.0.0.1  255.0.0.0"));
    // Two of the five supplies match, hence "(2/5)". The network's own name does not match; it
    // stays because of its children.
    v.proxy.setFilterRegularExpression(QRegularExpression(QStringLiteral("^(Hall|Other 1)$")));
    QCOMPARE(v.look(v.network).firstLine, QStringLiteral("eth0 (2/5)"));
    v.proxy.setFilterRegularExpression(QRegularExpression(QStringLiteral("^eth0$")));
    const Look empty = v.look(v.network);
    // With no supply shown the text is "(0)" and not "(0/5)", although the model still holds five.
    // The network then also gets the grey picture and no arrow.
    QCOMPARE(empty.firstLine, QStringLiteral("eth0 (0)"));
    QVERIFY(empty.iconFile.endsWith(QLatin1String("device-network-gray.png")));
    QVERIFY(empty.arrowFile.isEmpty());
    v.model.addNetwork(QStringLiteral("Offline mapping"), QString(), QString());
    // The test takes the added network at row 0, the place eth0 had until now, so v.network is not
    // used after this point.
    const QModelIndex offline = v.model.index(0, 0);
    v.model.setData(offline, QStringLiteral("Hall map"), DeviceItem::NetworkMapNameRole);
    // The filter must be cleared first: "Offline mapping" does not match "^eth0$", and a hidden
    // row has no proxy index.
    v.proxy.setFilterRegularExpression(QRegularExpression());
    QCOMPARE(v.look(offline).secondLine, QStringLiteral("Hall map"));
}

void tst_DeviceTreeViewDelegate::supplyAndPortTexts()
{
    View v;
    // A supply counts the fixtures below all its ports, not the ports themselves: 3 under Port 1
    // and 1 under Port 2 make 4.
    QCOMPARE(v.look(v.supply).secondLine, QStringLiteral("10.0.0.5 (4)"));
    QCOMPARE(v.look(v.port1).firstLine, QStringLiteral("Port 1 (3)"));
    QCOMPARE(v.look(v.port3).firstLine, QStringLiteral("Port 3")); // no children shown
    QCOMPARE(v.look(v.fixture).secondLine, QStringLiteral("00ABCDEF"));
    QCOMPARE(v.look(v.fixture).thirdText, QStringLiteral("101"));
    v.proxy.setFilterRegularExpression(QRegularExpression(QStringLiteral("^Wash$")));
    v.view.expandAll();
    // One of four fixtures is left for the supply, but Port 2 holds just that one. Shown and total
    // are both 1 there, so its line says "(1)".
    QCOMPARE(v.look(v.supply).secondLine, QStringLiteral("10.0.0.5 (1/4)"));
    QCOMPARE(v.look(v.port2).firstLine, QStringLiteral("Port 2 (1)"));
    // A fixture without serial number: no second line, no box.
    const QModelIndex bare = addRow(v.model, v.port3, DeviceItem::FIXTURE, QStringLiteral("Bare"));
    // "Bare" was added while the filter still asked for "Wash", so it only becomes visible, and
    // gets a proxy index, once the filter is cleared.
    v.proxy.setFilterRegularExpression(QRegularExpression());
    QCOMPARE(v.look(bare).secondLine, QString());
    QCOMPARE(v.look(bare).thirdText, QString()); // it holds no address: none shown
}

void tst_DeviceTreeViewDelegate::icons_data()
{
    QTest::addColumn<int>("row"); // 0 network, 1 supply, 2 port, 3 fixture
    QTest::addColumn<int>("state"); // the supply's state for ports
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QString>("icon");
    QTest::newRow("network with children") << 0 << 0 << false << false << "device-network.png";
    QTest::newRow("network selected") << 0 << 0 << true << false << "device-network-invert.png";
    QTest::newRow("supply state 0") << 1 << 0 << false << false << "device-hxu-gray.png";
    QTest::newRow("supply state 2") << 1 << 2 << false << false << "device-hxu.png";
    QTest::newRow("supply state 1") << 1 << 1 << false << false << "spinner.svg";
    QTest::newRow("supply state 1 selected") << 1 << 1 << true << false << "spinner-invert.svg";
    QTest::newRow("supply selected") << 1 << 2 << true << false << "device-hxu-invert.png";
    // A port is drawn after the state of its supply: the same port is grey under state 0 and
    // coloured under state 2.
    QTest::newRow("port under grey supply") << 2 << 0 << false << false << "device-port-gray.png";
    QTest::newRow("port under read supply") << 2 << 2 << false << false << "device-port.png";
    QTest::newRow("fixture state 2") << 3 << 2 << false << false << "device-quarn.png";
    QTest::newRow("fixture state 5") << 3 << 5 << false << false << "device-quarn-gray.png";
    // The modified mark wins over the state. State 1 alone would show the spinner, as in the
    // supply rows above.
    QTest::newRow("modified while reading") << 3 << 1 << false << true << "device-unsaved.png";
    QTest::newRow("modified selected") << 2 << 0 << true << true << "device-unsaved-invert.png";
}

void tst_DeviceTreeViewDelegate::icons()
{
    QFETCH(int, row);
    QFETCH(int, state);
    QFETCH(bool, selected);
    QFETCH(bool, modified);
    View v;
    // Must stay in the order of the numbers in the "row" column.
    const QModelIndex rows[] = {v.network, v.supply, v.port1, v.fixture};
    const QModelIndex target = rows[row];
    // For a port the state goes to its supply, while the modified flag in the next line always
    // goes to the row under test.
    v.model.setData(row == 2 ? v.supply : target, state, DeviceItem::StateRole);
    v.model.setData(target, modified, DeviceItem::ModifiedRole);
    const Look look = v.look(target, selected ? QStyle::State_Selected : QStyle::State_None);
    QFETCH(QString, icon);
    QCOMPARE(look.iconFile, QStringLiteral(":/Resources/") + icon);
    // Loads the file as well, so a path that is spelt as expected but missing from the resources,
    // or an SVG that cannot be read, fails too.
    QVERIFY2(!QPixmap(look.iconFile).isNull(), qPrintable(look.iconFile));
}

// A selected fixture in state 1 keeps the selection background but has black text, where other
// selected rows have white. This is checked on the computed look and then on painted pixels.
void tst_DeviceTreeViewDelegate::selectedSpinnerFixture()
{
    View v;
    v.model.setData(v.fixture, 1, DeviceItem::StateRole);
    const Look look = v.look(v.fixture, QStyle::State_Selected);
    QCOMPARE(look.textColor, QColor(QStringLiteral("#000000")));
    QCOMPARE(look.background, QColor(QStringLiteral("#2C94F7")));
    // QFont::family returns the name that was asked for, so this holds whether or not the font is
    // installed.
    QCOMPARE(look.font.family(), QStringLiteral("Open Sans SemiBold"));
    // The DMX box frame takes the text colour: black.
    v.view.selectionModel()->select(v.p(v.fixture), QItemSelectionModel::ClearAndSelect);
    // The look above got its selected flag from the hand-made option. Painting takes it from the
    // selection model, which is why the row was really selected before this picture.
    const QImage image = v.render();
    const QRect rect = v.view.visualRect(v.p(v.fixture));
    // A point on the left edge of the DMX box. The next check lies six pixels further left and
    // near the top, on plain background.
    QCOMPARE(pixel(image, rect.right() - 44, rect.bottom() - 15), QColor(Qt::black));
    QCOMPARE(pixel(image, rect.right() - 50, rect.top() + 2), QColor(QStringLiteral("#2C94F7")));
    // Hovering changes the background in both cases: a darker blue for a selected row, a pale one
    // for an unselected row.
    QCOMPARE(v.look(v.fixture, QStyle::State_Selected | QStyle::State_MouseOver).background,
             QColor(QStringLiteral("#0057A8")));
    QCOMPARE(v.look(v.fixture, QStyle::State_MouseOver).background, QColor(QStringLiteral("#E5F2FE")));
}

void tst_DeviceTreeViewDelegate::fontByPixelRatio()
{
    View v;
    const Look look = v.look(v.fixture);
    // The ratio is cut to a whole number, so 1.5 counts as 1. A QFont reports -1 for the unit it
    // was not set in, so the check also tells whether points or pixels were used.
    if (int(qApp->devicePixelRatio()) >= 2) {
        QCOMPARE(look.font.pointSize(), 12);
    } else {
        QCOMPARE(look.font.pixelSize(), 12);
    }
}

void tst_DeviceTreeViewDelegate::backgrounds_data()
{
    QTest::addColumn<int>("addressable");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << 0 << 0 << false << "#FFFFFF"
                           << "#000000";
    QTest::newRow("enabled network status 2") << 0 << 2 << false << "#E8E8E8"
                                              << "#000000";
    // The status is still 2 as in the row before, yet the colour differs: addressable 1 takes
    // precedence over the status.
    QTest::newRow("addressable") << 1 << 2 << false << "#F0F8FA"
                                 << "#000000";
    QTest::newRow("not addressable") << 2 << 0 << false << "#F5F5F5"
                                     << "#636367";
    // Selection overrides both values, for the background and for the text, which would otherwise
    // be grey with addressable 2.
    QTest::newRow("selected") << 2 << 2 << true << "#2C94F7"
                              << "#FFFFFF";
}

void tst_DeviceTreeViewDelegate::backgrounds()
{
    QFETCH(int, addressable);
    QFETCH(int, status);
    QFETCH(bool, selected);
    QFETCH(QString, background);
    View v;
    // One network, one port and one fixture, so the colours are checked at three depths of the
    // tree. All are set before the single render below.
    for (const QModelIndex &row : {v.network, v.port2, v.fixture}) {
        v.model.setData(row, addressable, DeviceItem::AddressableRole);
        v.model.setData(row, status, DeviceItem::StatusRole);
        // Select adds to the selection; ClearAndSelect would leave only the last of the three rows
        // selected.
        if (selected)
            v.view.selectionModel()->select(v.p(row), QItemSelectionModel::Select);
    }
    const QImage image = v.render();
    for (const QModelIndex &row : {v.network, v.port2, v.fixture}) {
        const QRect rect = v.view.visualRect(v.p(row));
        // Left of every indent, and in the middle of the empty text area's end.
        QCOMPARE(pixel(image, rect.left() + 4, rect.top() + 3).name(QColor::HexRgb).toUpper(), background);
        // QRect::bottom is top + height - 1, here top + 43, the last line that still belongs to
        // the row. QColor::name writes lower case, hence toUpper.
        QCOMPARE(pixel(image, rect.left() + 4, rect.bottom()).name(QColor::HexRgb).toUpper(), background);
        QTEST(v.look(row, selected ? QStyle::State_Selected : QStyle::State_None).textColor.name().toUpper(), "text");
    }
    // The row just above (unmarked) keeps its own colour: the row is 44 pixels high.
    const QRect fixtureRect = v.view.visualRect(v.p(v.fixture));
    // Confirms which row the next check looks at: the proxy places "Cove 3" directly above "Cove
    // 1", though the model holds "Cove 1" first.
    QCOMPARE(v.view.indexAt(fixtureRect.topLeft() - QPoint(0, 1)).data().toString(), QStringLiteral("Cove 3"));
    QCOMPARE(pixel(image, fixtureRect.left() + 4, fixtureRect.top() - 1), QColor(QStringLiteral("#FFFFFF")));
}

void tst_DeviceTreeViewDelegate::dmxBox()
{
    View v;
    const QImage image = v.render();
    const QRect rect = v.view.visualRect(v.p(v.fixture));
    const int r = rect.right();
    const int b = rect.bottom();
    const QColor frame(QStringLiteral("#D8D8D9"));
    const QColor white(QStringLiteral("#FFFFFF"));
    // Corners inclusive: (r - 44, b - 23) to (r - 9, b - 7).
    QCOMPARE(pixel(image, r - 44, b - 15), frame);
    QCOMPARE(pixel(image, r - 9, b - 15), frame);
    QCOMPARE(pixel(image, r - 30, b - 23), frame);
    QCOMPARE(pixel(image, r - 30, b - 7), frame);
    // These four points lie one pixel outside each side and must be white, which fixes the outer
    // size of the box at 36 by 17 pixels.
    QCOMPARE(pixel(image, r - 45, b - 15), white);
    QCOMPARE(pixel(image, r - 8, b - 15), white);
    QCOMPARE(pixel(image, r - 30, b - 24), white);
    QCOMPARE(pixel(image, r - 30, b - 6), white);
    // The number "101" inside: some grey ink, nothing black.
    int ink = 0;
    // Covers the inside of the frame, 34 by 15 logical points. One sample is read for each point
    // at any scale, so the threshold for the ink need not change with it.
    for (int y = b - 22; y <= b - 8; ++y) {
        for (int x = r - 43; x <= r - 10; ++x) {
            const QColor c = pixel(image, x, y);
            if (c != white)
                ++ink;
            QVERIFY(c.lightness() > 60);
        }
    }
    QVERIFY(ink > 10);
}

void tst_DeviceTreeViewDelegate::unconfirmedInItalics_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("nameItalic");
    QTest::addColumn<bool>("boxItalic");

    const int name = DeviceItem::UnconfirmedName;
    const int address = DeviceItem::UnconfirmedAddress;
    QTest::newRow("supply confirmed") << "supply" << 0 << false << false;
    QTest::newRow("supply name") << "supply" << name << true << false;
    QTest::newRow("fixture confirmed") << "fixture" << 0 << false << false;
    QTest::newRow("fixture address") << "fixture" << address << false << true;
    QTest::newRow("fixture both") << "fixture" << (name | address) << true << true;
    // The address flag alone makes nothing italic when the fixture has no address, because then no
    // number is drawn.
    QTest::newRow("fixture without address") << "bare" << address << false << false;
}

void tst_DeviceTreeViewDelegate::unconfirmedInItalics()
{
    QFETCH(QString, row);
    QFETCH(int, flags);
    View v;
    // The "bare" case also uses the first fixture, with its address set to 0, which counts as
    // having none.
    QModelIndex index = row == QLatin1String("supply") ? v.supply : v.fixture;
    if (row == QLatin1String("bare"))
        v.model.setData(index, 0, DeviceItem::DMXAddressRole);
    // Taken after the address is removed and before the flags are set, so the flags are the only
    // difference between the two pictures.
    const QImage plain = v.render();
    v.model.setData(index, flags, DeviceItem::UnconfirmedRole);
    const Look look = v.look(index);
    QTEST(look.firstLineUnconfirmed, "nameItalic");
    QTEST(look.thirdTextUnconfirmed, "boxItalic");
    QCOMPARE(v.look(index, QStyle::State_Selected).firstLineUnconfirmed, look.firstLineUnconfirmed);

    // Painted so where the fonts have an italic face: the row's text changes
    // and nothing else does.
    const QImage marked = v.render();
    QFont italic = look.font;
    italic.setItalic(true);
    const QRect rect = v.view.visualRect(v.p(index));
    bool changed = false;
    // The image size is in device pixels and pixel() wants logical points, so 1000 rows at scale 2
    // become 500 steps.
    for (int y = 0; y < plain.height() / ratio(plain); ++y) {
        for (int x = 0; x < plain.width() / ratio(plain); ++x) {
            if (pixel(plain, x, y) == pixel(marked, x, y))
                continue;
            QVERIFY2(rect.contains(x, y), "only the row's own pixels change");
            changed = true;
        }
    }
    // QFontInfo describes the font really in use. Without an italic face a marked row may look the
    // same as before, so then only the unmarked cases are checked, which must show no change.
    if (QFontInfo(italic).italic())
        QCOMPARE(changed, look.firstLineUnconfirmed || look.thirdTextUnconfirmed);
    else if (!look.firstLineUnconfirmed && !look.thirdTextUnconfirmed)
        QVERIFY(!changed);
}

void tst_DeviceTreeViewDelegate::arrowAndElidedSecondLine()
{
    View v;
    v.model.setData(v.supply, QStringLiteral("10.0.0.5 with a very long address text that cannot fit the dock row"),
                    DeviceItem::IPAddressRole);
    const Look expanded = v.look(v.supply);
    // The picture shows what a click would do: an open row has the collapse arrow, a closed one
    // the expand arrow.
    QCOMPARE(expanded.arrowFile, QStringLiteral(":/Resources/collapse.svg"));
    QVERIFY(!QPixmap(expanded.arrowFile).isNull());
    v.view.collapse(v.p(v.supply));
    QCOMPARE(v.look(v.supply).arrowFile, QStringLiteral(":/Resources/expand.svg"));
    QCOMPARE(v.look(v.supply, QStyle::State_Selected).arrowFile, QStringLiteral(":/Resources/expand-invert.svg"));
    const QImage image = v.render();
    const QRect rect = v.view.visualRect(v.p(v.supply));
    // The arrow band (right - 31 to right - 12) holds the arrow and no text:
    // the second line ends before it.
    int arrowInk = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.right() - 31; x <= rect.right() - 12; ++x) {
            if (pixel(image, x, y) != QColor(Qt::white)) {
                ++arrowInk;
                // Ink higher up in the band would be text that ran into it, since the arrow itself
                // starts 20 pixels below the row's top.
                QVERIFY2(y >= rect.top() + 20, "arrow drawn from top + 20");
            }
        }
    }
    QVERIFY(arrowInk > 0);
}

void tst_DeviceTreeViewDelegate::searchHighlight()
{
    View v;
    // Matches the serial number 00ABCDEF in spite of the case, but not the name "Cove 1", so one
    // line of the row is highlighted and the other is not.
    v.proxy.setFilterRegularExpression(
        QRegularExpression(QStringLiteral("abcd"), QRegularExpression::CaseInsensitiveOption));
    v.view.expandAll();
    const QImage image = v.render();
    const QRect rect = v.view.visualRect(v.p(v.fixture));
    int blue = 0;
    int black = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        // Starts at x = 81 and stops before the DMX box, whose frame begins at right - 44, so only
        // the two text lines are scanned.
        for (int x = rect.left() + 48 + 33; x < rect.right() - 45; ++x) {
            const QColor c = pixel(image, x, y);
            // Loose limits, because smoothed glyph edges blend with the background. White has a
            // blue value of 255 too, but its red value keeps it out.
            if (c.blue() > 200 && c.red() < 120)
                ++blue;
            if (c.lightness() < 40)
                ++black;
        }
    }
    QVERIFY(blue > 10); // the serial number line
    QVERIFY(black > 10); // the name line, unmatched, stays black
    // The name line sits in rows 0 to 22 and the serial line from row 13.
    int blueAbove = 0;
    for (int y = rect.top(); y < rect.top() + 13; ++y)
        for (int x = rect.left() + 81; x < rect.right() - 45; ++x)
            blueAbove += pixel(image, x, y).blue() > 200 && pixel(image, x, y).red() < 120;
    QCOMPARE(blueAbove, 0);
}

void tst_DeviceTreeViewDelegate::editorEvents_data()
{
    QTest::addColumn<int>("type"); // QEvent::Type
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("x"); // from the row's right edge
    QTest::addColumn<bool>("alt");
    QTest::addColumn<QString>("emitted");
    QTest::addColumn<bool>("consumed");
    const int press = QEvent::MouseButtonPress;
    const int release = QEvent::MouseButtonRelease;
    // The arrow band runs from -31 to -12, both included; the rows with -32 and -11 test the first
    // points outside. Only a left press inside it counts as an arrow click, and it is consumed.
    QTest::newRow("left press on arrow") << press << int(Qt::LeftButton) << -20 << false << "arrow" << true;
    QTest::newRow("left press on arrow, Alt") << press << int(Qt::LeftButton) << -31 << true << "arrow alt" << true;
    QTest::newRow("arrow band right edge") << press << int(Qt::LeftButton) << -12 << false << "arrow" << true;
    QTest::newRow("just right of the band") << press << int(Qt::LeftButton) << -11 << false << "click" << false;
    QTest::newRow("just left of the band") << press << int(Qt::LeftButton) << -32 << false << "click" << false;
    // A release is an ordinary click even on the arrow, so a full click there gives one arrow
    // signal and one click signal.
    QTest::newRow("left release on arrow") << release << int(Qt::LeftButton) << -20 << false << "click" << false;
    QTest::newRow("right press on arrow") << press << int(Qt::RightButton) << -20 << false << "right" << false;
    QTest::newRow("right press elsewhere") << press << int(Qt::RightButton) << -200 << false << "right" << false;
    QTest::newRow("right release") << release << int(Qt::RightButton) << -200 << false << "right" << false;
    QTest::newRow("middle press") << press << int(Qt::MiddleButton) << -20 << false << "click" << false;
    // A double click is consumed without any signal.
    QTest::newRow("double click") << int(QEvent::MouseButtonDblClick) << int(Qt::LeftButton) << -200 << false << ""
                                  << true;
}

void tst_DeviceTreeViewDelegate::editorEvents()
{
    QFETCH(int, type);
    QFETCH(int, button);
    QFETCH(int, x);
    QFETCH(bool, alt);
    View v;
    // Lays out the view, so that the row's rectangle and the mapping to global coordinates are
    // final before the event is built.
    v.render();
    QSignalSpy arrow(v.delegate, &DeviceTreeViewDelegate::itemArrowClicked);
    QSignalSpy click(v.delegate, &DeviceTreeViewDelegate::itemClicked);
    QSignalSpy right(v.delegate, &DeviceTreeViewDelegate::itemRightClicked);
    const QStyleOptionViewItem option = v.option(v.supply);
    const QPointF pos(option.rect.right() + x, option.rect.center().y());
    QMouseEvent event(QEvent::Type(type), pos, v.view.viewport()->mapToGlobal(pos), Qt::MouseButton(button),
                      Qt::MouseButtons(button), alt ? Qt::AltModifier : Qt::NoModifier);
    // Calls the delegate directly, so the return value can be checked; the view hides it. The
    // position is in viewport coordinates, like option.rect.
    const bool consumed = v.delegate->editorEvent(&event, &v.proxy, option, v.p(v.supply));
    QTEST(consumed, "consumed");
    // Lists every signal that fired at least once. Two different signals for one event would give
    // a text such as "arrow,click" and fail against the single name in the table.
    QStringList emitted;
    if (!arrow.isEmpty())
        emitted << (arrow.at(0).at(1).toBool() ? "arrow alt" : "arrow");
    if (!click.isEmpty())
        emitted << "click";
    if (!right.isEmpty()) {
        emitted << "right";
        // The second argument of the right click signal is the global position, as needed to place
        // a menu.
        QCOMPARE(right.at(0).at(1).toPoint(), v.view.viewport()->mapToGlobal(pos.toPoint()));
    }
    QTEST(emitted.join(','), "emitted");
    // The first argument of each signal is an index of the proxy, not of the source model.
    for (const QSignalSpy *spy : {&arrow, &click, &right})
        if (!spy->isEmpty())
            QCOMPARE(spy->at(0).at(0).value<QModelIndex>(), v.p(v.supply));
    // Events that are not mouse buttons are reported as consumed.
    QEvent other(QEvent::HoverMove);
    QVERIFY(v.delegate->editorEvent(&other, &v.proxy, option, v.p(v.supply)));
}

// Sends real clicks through the viewport, to check that the view passes both the press and the
// release on to the delegate.
void tst_DeviceTreeViewDelegate::clicksThroughTheView()
{
    View v;
    v.render();
    QSignalSpy arrow(v.delegate, &DeviceTreeViewDelegate::itemArrowClicked);
    QSignalSpy click(v.delegate, &DeviceTreeViewDelegate::itemClicked);
    const QRect rect = v.view.visualRect(v.p(v.supply));
    QTest::mouseClick(v.view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(rect.right() - 20, rect.center().y()));
    QCOMPARE(arrow.size(), 1);
    QCOMPARE(click.size(), 1); // the release
    QTest::mouseClick(v.view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(rect.left() + 80, rect.center().y()));
    QCOMPARE(arrow.size(), 1);
    // One click came from the release on the arrow earlier; this click, outside the band, adds
    // two, so 1 + 2 = 3.
    QCOMPARE(click.size(), 3); // press and release
}

// Creates the QApplication that the widgets and qApp need before any test runs. The moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_DeviceTreeViewDelegate)
#include "tst_devicetreeviewdelegate.moc"
