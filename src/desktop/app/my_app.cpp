#include "desktop/app/my_app.h"

#include "core/controllers/puzzle_controller.h"
#include "core/models/theme_definitions.h"
#include "core/services/storage_keys.h"
#include "core/services/storage_service.h"
#include "desktop/app/desktop_atelier_root.h"
#include "desktop/dialogs/store_notices.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/ui_scale.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

PuzzleGateway::PuzzleGateway(PuzzleController& puzzle, AtelierController& atelier, StorageService& storage,
                             QWidget* parent)
    : QWidget(parent)
    , m_puzzle(puzzle)
{
    setObjectName(QStringLiteral("puzzleGateway"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_root = new DesktopAtelierRoot(puzzle, atelier, storage, this);
    layout->addWidget(m_root);
}

void PuzzleGateway::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (m_started)
        return;
    m_started = true;
    // Queued from the first paint, so the canvas loads once the first frame is out.
    const QPointer<PuzzleGateway> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        emit self->firstFrameShown();
        if (self)
            self->m_puzzle.initApp();
    });
}

MyApp::MyApp(PuzzleController& puzzle, AtelierController& atelier, StorageService& storage, QWidget* parent)
    : QWidget(parent)
    , m_storage(storage)
{
    setObjectName(QStringLiteral("myApp"));
    // Ordinary text follows the scale factor like every other size.
    onScale(this, [] {
        QFont f = QApplication::font();
        // The faces the interface's text is written in, named up front: a character missing from
        // the first face would otherwise be looked for through every fallback face the system has.
        f.setFamilies({QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Color Emoji")});
        f.setPixelSize(textPx(14));
        QApplication::setFont(f);
    });
    // The stored theme is applied before any screen exists: restyling a built window costs far more.
    m_currentThemeIndex = storedThemeIndex();
    applyCurrentTheme(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_gateway = new PuzzleGateway(puzzle, atelier, storage, this);
    layout->addWidget(m_gateway);
    m_gateway->root()->setCurrentThemeIndex(m_currentThemeIndex);
    connect(m_gateway->root(), &DesktopAtelierRoot::themeChangeRequested, this, &MyApp::_handleThemeChange);
    // Whichever screen saved, a write that did not reach the disk is said at once, with a retry.
    connect(storage.status(), &StoreStatus::saveFailed, this, [this] { StoreNotices::showFailure(this, m_storage); });
    connect(storage.status(), &StoreStatus::saveRecovered, this, [this] { StoreNotices::showRecovered(this); });
    const QPointer<MyApp> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->_loadTheme();
    });
}

int MyApp::storedThemeIndex() const
{
    // Out-of-range indexes fall back in memory only; the stored value waits for the user's next pick.
    return validThemeIndex(m_storage.read<qint64>(StorageKeys::name(StorageKeys::currentThemeIndex)).value_or(0));
}

void MyApp::_loadTheme()
{
    const int index = storedThemeIndex();
    if (index == m_currentThemeIndex && currentTheme().name == appThemes()[size_t(index)].name)
        return; // already applied when the window was built
    m_currentThemeIndex = index;
    applyCurrentTheme(false);
}

void MyApp::_handleThemeChange(int index)
{
    m_storage.setInt(StorageKeys::name(StorageKeys::currentThemeIndex), index);
    m_currentThemeIndex = validThemeIndex(index);
    applyCurrentTheme(true);
}

void MyApp::applyCurrentTheme(bool fade)
{
    QWidget* top = window();
    QLabel* cover = nullptr;
    if (fade && top && top->isVisible()) {
        // Cross-fade: the old look lies over the new one and fades out.
        cover = new QLabel(top);
        cover->setPixmap(top->grab());
        cover->setGeometry(top->rect());
        cover->setAttribute(Qt::WA_TransparentForMouseEvents);
        cover->show();
        cover->raise();
    }
    applyTheme(appThemes()[size_t(m_currentThemeIndex)]);
    if (m_gateway)
        m_gateway->root()->setCurrentThemeIndex(m_currentThemeIndex);
    if (cover) {
        auto* effect = new QGraphicsOpacityEffect(cover);
        cover->setGraphicsEffect(effect);
        auto* animation = new QPropertyAnimation(effect, "opacity", cover);
        animation->setDuration(200);
        animation->setStartValue(1.0);
        animation->setEndValue(0.0);
        connect(animation, &QPropertyAnimation::finished, cover, &QObject::deleteLater);
        animation->start();
    }
}
