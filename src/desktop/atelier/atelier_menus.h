#pragma once

#include <QMenu>

class AtelierActions;

// A context menu whose entries may be drawn in red.
class AtelierMenu final : public QMenu {
public:
    explicit AtelierMenu(QWidget* parent);

    QAction* addDangerAction(const QString& text);
    static bool isDanger(const QAction* action);

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};

// The three context menus of the atelier screen. Protected records get no edit, move or delete
// entries. Each menu deletes itself when closed.
namespace AtelierMenus {
AtelierMenu* containerMenu(AtelierActions& actions, int index, bool isProtected, QWidget* parent);
AtelierMenu* categoryItemMenu(AtelierActions& actions, int index, bool isProtected, QWidget* parent);
AtelierMenu* workMenu(AtelierActions& actions, int index, bool isProtected, QWidget* parent);
} // namespace AtelierMenus
