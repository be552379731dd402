#pragma once

#include <QList>
#include <QWidget>

class QToolButton;
class AtelierController;
class BackupSection;
class CartridgeSection;
class EndpointSection;
class PuzzleController;
class SectionEntry;
class StorageService;
class TextLabel;
class ThemeSection;

// The options screen: theme colours, the cartridge choice and name, backup and reset, and the
// endpoint of the studio's dispatch, one section at a time beside a column of entries.
class ManageDesktop final : public QWidget {
    Q_OBJECT
public:
    enum Section { themeColours = 1, cartridgeSelection = 2, backupAndReset = 3, endpoint = 4 };

    ManageDesktop(PuzzleController& puzzle, AtelierController& atelier, StorageService& storage,
                  QWidget* parent = nullptr);

    // The index of the theme now applied; its swatch is marked. An index out of range marks the first.
    void setCurrentThemeIndex(int index);
    int currentThemeIndex() const;

    int selectedSection() const { return m_selectedSection; }
    void setSelectedSection(int section);

    // Drops an unconfirmed edit of the name field (and of the endpoint field).
    void _syncTextControllerWithGlobal();

signals:
    // A swatch was pressed: the root stores and applies the theme, then calls setCurrentThemeIndex.
    void themeChangeRequested(int index);
    // Stored data changed under the controllers: the root reloads the atelier, then syncs the canvas.
    void dataChanged();
    void backRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildTitleBar();
    QWidget* buildMenu();
    QWidget* buildHeaderStrip();
    void refresh();
    void restyle();

    PuzzleController& m_puzzle;
    int m_selectedSection = themeColours;
    bool m_shownOnce = false;
    bool m_restyling = false;
    QWidget* m_titleBar = nullptr;
    QToolButton* m_drawerButton = nullptr;
    QWidget* m_menu = nullptr;
    QWidget* m_headerStrip = nullptr;
    TextLabel* m_headerText = nullptr;
    QList<SectionEntry*> m_entries;
    ThemeSection* m_themeSection = nullptr;
    CartridgeSection* m_cartridgeSection = nullptr;
    BackupSection* m_backupSection = nullptr;
    EndpointSection* m_endpointSection = nullptr;
    QList<QWidget*> m_sections; // in section order, 1 first
};
