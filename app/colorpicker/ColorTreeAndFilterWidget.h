#pragma once

#include <QItemSelection>
#include <QWidget>

class QHBoxLayout;
class QToolButton;

namespace ZQWidgetsLib {
class FilterBox;
}

namespace ZQColorPickerLib {

class ZQColorLibraryTreeView;

// The colour library browser beside the effect editors' pickers: buttons to
// create, import and export groups, a filter line and the library tree. The
// filter last typed in any panel is taken over by every panel whose tree is
// shown.
class ColorTreeAndFilterWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ColorTreeAndFilterWidget(QWidget *parent = nullptr);
    ~ColorTreeAndFilterWidget() override;

    ZQColorLibraryTreeView *getTreeView() const;

public slots:
    void handleNewGroupButtonClicked();
    void handleLoadGroupFromFile();
    void handleExportSwatchesButtonClicked();
    void handleSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void handleFilterChanged(const QString &text);
    void reloadSavedFilter();

private:
    struct Ui
    {
        QHBoxLayout *colorTreeButtonBar = nullptr;
        QToolButton *newGroupButton = nullptr;
        QToolButton *loadGroupButton = nullptr;
        QToolButton *exportButton = nullptr;
        ZQWidgetsLib::FilterBox *treeViewFilter = nullptr;
        ZQColorLibraryTreeView *colorTreeView = nullptr;
    };

    Ui *ui;
    static QString m_filterText;
};

} // namespace ZQColorPickerLib
