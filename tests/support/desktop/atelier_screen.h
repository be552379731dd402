#pragma once

#include "desktop/atelier/atelier_view_desktop.h"
#include "support/core/atelier_fixtures.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

class AtelierItemArea;
class QAction;
class QListView;
class QMenu;

// A fresh store, controller and atelier screen for one test, the screen shown at the size of the
// main window.
struct AtelierScreen : AtelierFixture {
    explicit AtelierScreen(const std::function<void(StorageService&)>& seed = {},
                           AtelierMode startMode = AtelierMode::materials);

    template <typename T> T* find(const char* name) const { return view->findChild<T*>(QLatin1String(name)); }
    QListView* containers() const;
    QListView* items() const;
    AtelierItemArea* itemArea() const;
    AtelierController& c() const { return *controller; }

    // A user container (selected) holding two user items and one protected by its "id".
    void addUserContainer(AtelierMode mode);
    // The index of the container of that name in the list of the current mode, or -1.
    int containerIndex(const std::string& name) const;

    std::unique_ptr<AtelierViewDesktop> view;
};

// The centre of a row of a list view, in viewport coordinates.
QPoint center(QListView* view, int row);
// Opens the context menu of a row the way a right click does and returns the menu of that object
// name that `screen` then shows. Fails the current test and returns nullptr when none opens.
QMenu* openMenu(QListView* view, int row, QWidget* screen, const char* name);
// The entries of a menu: separators read "-", red entries start with "!".
QStringList entries(QMenu* menu);
// Triggers the entry of that text. Fails the current test and returns false when there is none.
[[nodiscard]] bool trigger(QMenu* menu, const QString& text);
// The label of an item of the selected container.
std::string labelAt(const AtelierController& c, int index);
// Deletes the dialogs closed so far, so that a later findChild meets only the one opened next.
void flushDeletes();
