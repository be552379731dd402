/*
 * Three modal canvas dialogs built from shared helpers for wrapped body text, flat text buttons
 * and common setup. setUp gives each one WA_DeleteOnClose, so a dialog goes away once closed and
 * its results travel through signals emitted just after accept(). SaveWorkDialog never closes
 * itself. Save and new-folder requests go out as signals. setFolders, showError and the getters
 * let its owner update it in place and read the title and destination.
 */
#include "desktop/canvas/canvas_dialogs.h"

#include "desktop/dialogs/dialog_layout.h"
#include "desktop/style/icons.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/ui_scale.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Word-wrapped message label; the \n inside the callers' strings add fixed line breaks as well.
QLabel* bodyText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("dialogText"));
    label->setWordWrap(true);
    return label;
}

// Flat button that does not become the default button when focused, so Enter does not press it.
QPushButton* textButton(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setFlat(true);
    b->setAutoDefault(false);
    return b;
}

// Common setup: modal, at least scaled(360) wide, and deleted on close. Because of
// WA_DeleteOnClose, a pointer to the dialog must not be used once it has closed and control has
// returned to the event loop.
void setUp(QDialog* d, const QString& title)
{
    d->setWindowTitle(title);
    d->setModal(true);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setMinimumWidth(scaled(360));
}

} // namespace

ClearConfirmDialog::ClearConfirmDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("clearConfirmDialog"));
    setUp(this, QStringLiteral("全消去の確認"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bodyText(QStringLiteral("鍵がかかっているものも含め、\nすべて白紙に戻しますか？"), this));
    // The box is read by the clear handler and can also be read through skipNextTime() while the
    // dialog exists.
    m_skip = new QCheckBox(QStringLiteral("次回から表示しない"), this);
    m_skip->setObjectName(QStringLiteral("skipConfirm"));
    layout->addWidget(m_skip);
    auto* cancel = textButton(QStringLiteral("キャンセル"), "cancelButton", this);
    auto* clear = new QPushButton(QStringLiteral("全消去"), this);
    clear->setObjectName(QStringLiteral("clearButton"));
    clear->setAutoDefault(false);
    // The three arguments fill, in order, the corner radius, the vertical padding and the
    // horizontal padding.
    clear->setStyleSheet(QStringLiteral("QPushButton { background: #F44336; color: white; border: none; border-radius: "
                                        "%1px; padding: %2px %3px; font-weight: bold; }")
                             .arg(scaled(6))
                             .arg(scaled(6))
                             .arg(scaled(14)));
    layout->addLayout(buttonRow({cancel, clear}));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(clear, &QPushButton::clicked, this, [this] {
        // The box is read before accept(), because accepting closes the dialog and schedules its
        // deletion.
        const bool skip = m_skip->isChecked();
        accept();
        emit clearConfirmed(skip);
    });
}

bool ClearConfirmDialog::skipNextTime() const
{
    return m_skip->isChecked();
}

CartridgeSwitchDialog::CartridgeSwitchDialog(const QString& chosenName, const QString& currentName, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("cartridgeSwitchDialog"));
    setUp(this, QStringLiteral("世界移動"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bodyText(
        QStringLiteral("『%1』に移動します。\n今の『%2』は自動保存されます。").arg(chosenName, currentName), this));
    auto* cancel = textButton(QStringLiteral("キャンセル"), "cancelButton", this);
    auto* yes = textButton(QStringLiteral("はい"), "yesButton", this);
    layout->addLayout(buttonRow({cancel, yes}));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(yes, &QPushButton::clicked, this, [this] {
        accept();
        emit switchConfirmed();
    });
}

// m_fallbackPosition keeps preselected for when the combo has no current item, which happens when
// there are no folders.
SaveWorkDialog::SaveWorkDialog(const QList<Folder>& folders, int preselected, QWidget* parent)
    : QDialog(parent)
    , m_list(folders)
    , m_fallbackPosition(preselected)
{
    setObjectName(QStringLiteral("saveWorkDialog"));
    setUp(this, QStringLiteral("作品として保存"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("作品名"), this));
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("workTitle"));
    m_title->setPlaceholderText(QStringLiteral("タイトルを入力..."));
    layout->addWidget(m_title);
    layout->addSpacing(scaled(8));
    layout->addWidget(new QLabel(QStringLiteral("保存先フォルダ"), this));
    auto* folderRow = new QHBoxLayout;
    m_folders = new QComboBox(this);
    m_folders->setObjectName(QStringLiteral("workFolder"));
    folderRow->addWidget(m_folders, 1);
    m_newFolderButton = textButton(QStringLiteral("＋ 新しいフォルダ…"), "newFolderButton", this);
    folderRow->addWidget(m_newFolderButton);
    layout->addLayout(folderRow);

    m_newFolderRow = new QWidget(this);
    m_newFolderRow->setObjectName(QStringLiteral("newFolderRow"));
    auto* newRow = new QHBoxLayout(m_newFolderRow);
    newRow->setContentsMargins(0, 0, 0, 0);
    m_newFolderName = new QLineEdit(m_newFolderRow);
    m_newFolderName->setObjectName(QStringLiteral("newFolderName"));
    m_newFolderName->setPlaceholderText(QStringLiteral("新しいフォルダの名前"));
    newRow->addWidget(m_newFolderName, 1);
    auto* create = new QPushButton(QStringLiteral("作成"), m_newFolderRow);
    create->setObjectName(QStringLiteral("createFolderButton"));
    create->setAutoDefault(false);
    newRow->addWidget(create);
    layout->addWidget(m_newFolderRow);

    auto* note = new QLabel(QStringLiteral("※初期フォルダへの保存はできません"), this);
    note->setObjectName(QStringLiteral("initialFolderNote"));
    note->setStyleSheet(QStringLiteral("color: #9E9E9E;"));
    layout->addWidget(note);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("saveError"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #D32F2F; font-weight: bold;"));
    m_error->hide();
    layout->addWidget(m_error);
    auto* cancel = textButton(QStringLiteral("キャンセル"), "cancelButton", this);
    auto* save = new QPushButton(Icons::icon(QStringLiteral("save"), palette().color(QPalette::ButtonText), scaled(18)),
                                 QStringLiteral("保存"), this);
    save->setObjectName(QStringLiteral("saveButton"));
    save->setAutoDefault(false);
    layout->addLayout(buttonRow({cancel, save}));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The button and Enter in the title only emit saveRequested; checking the input and closing
    // are left to the receiver.
    connect(save, &QPushButton::clicked, this, &SaveWorkDialog::saveRequested);
    connect(m_title, &QLineEdit::returnPressed, this, &SaveWorkDialog::saveRequested);
    // Opening the row hides the button that opened it. Focusing and selecting the field lets a
    // typed name replace any text already there.
    connect(m_newFolderButton, &QPushButton::clicked, this, [this] {
        openNewFolder(true);
        m_newFolderName->setFocus();
        m_newFolderName->selectAll();
    });
    // The raw text is emitted untrimmed; only newFolderName() trims.
    auto requestFolder = [this] { emit folderRequested(m_newFolderName->text()); };
    connect(create, &QPushButton::clicked, this, requestFolder);
    connect(m_newFolderName, &QLineEdit::returnPressed, this, requestFolder);
    // Editing the title or picking a folder hides a shown error, since it may no longer apply.
    connect(m_title, &QLineEdit::textEdited, this, [this] { showError(QString()); });
    connect(m_folders, &QComboBox::activated, this, [this] { showError(QString()); });

    // Example: for folders at positions 3 and 5 with preselected 5, selected becomes 1 and that
    // folder's name is passed on. If several match, the last one wins.
    int selected = -1;
    for (int i = 0; i < folders.size(); ++i)
        if (folders[i].position == preselected)
            selected = i;
    setFolders(folders, selected >= 0 ? folders[selected].name : QString());
    // With no folder of the user's yet, the first one is offered already named: a title and
    // Enter are enough to save.
    if (folders.isEmpty()) {
        openNewFolder(true);
        m_newFolderName->setText(QStringLiteral("マイ作品"));
    }
    m_title->setFocus();
}

// Each folder's position is stored as its item data, and position() reads it back. Selection is by
// exact name. If nothing matches, the combo stays on the item that clearing and refilling left
// current, which for a non-empty list is the first.
void SaveWorkDialog::setFolders(const QList<Folder>& folders, const QString& selected)
{
    m_list = folders;
    m_folders->clear();
    for (const Folder& f : folders)
        m_folders->addItem(f.name, f.position);
    const int index = m_folders->findText(selected, Qt::MatchExactly);
    if (index >= 0)
        m_folders->setCurrentIndex(index);
    // With no folders, the combo is disabled and has no current item.
    m_folders->setEnabled(!folders.isEmpty());
    openNewFolder(false);
    showError(QString());
}

void SaveWorkDialog::openNewFolder(bool open)
{
    // The open button and the row are never shown together. Closing the row also empties the typed
    // name.
    m_newFolderRow->setVisible(open);
    m_newFolderButton->setVisible(!open);
    if (!open)
        m_newFolderName->clear();
}

QString SaveWorkDialog::title() const
{
    return m_title->text();
}

int SaveWorkDialog::position() const
{
    // Example: a current item with data 7 gives 7; an empty combo (index -1) gives the position
    // passed to the constructor.
    return m_folders->currentIndex() >= 0 ? m_folders->currentData().toInt() : m_fallbackPosition;
}

QString SaveWorkDialog::folderName() const
{
    return m_folders->currentIndex() >= 0 ? m_folders->currentText() : QString();
}

QString SaveWorkDialog::newFolderName() const
{
    // isHidden follows the explicit show and hide done in openNewFolder, so this answer does not
    // depend on whether the dialog itself is on screen.
    return m_newFolderRow->isHidden() ? QString() : m_newFolderName->text().trimmed();
}

void SaveWorkDialog::showError(const QString& text)
{
    m_error->setText(text);
    // An empty text both clears and hides the label, and errorText() relies on that to report no
    // error.
    m_error->setVisible(!text.isEmpty());
}

QString SaveWorkDialog::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

void SaveWorkDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter acts through the field it was pressed in; it must never close the dialog unsaved.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    // All other keys, Escape included, still reach QDialog's handler, so Escape still rejects.
    QDialog::keyPressEvent(event);
}
