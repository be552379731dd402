// A minimal Qt Widgets window: same style, same size as the application window, and the same font
// faces as its first frame (Japanese text regular and bold, emoji, the icon font), nothing else.
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Color Emoji")});
    font.setPixelSize(14);
    QApplication::setFont(font);
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(LUMIVOX_ICON_FONT_FILE));
    QWidget window;
    window.setObjectName(QStringLiteral("mainWindow"));
    window.setWindowTitle(QStringLiteral("Minimal"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("ルミボックス — プロンプトを組み立てる 🎨")));
    auto* heading = new QLabel(QStringLiteral("素材を選ぶ Materials"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto* icon = new QLabel(QStringLiteral("palette"));
    if (id >= 0)
        icon->setFont(QFont(QFontDatabase::applicationFontFamilies(id).value(0), 24));
    layout->addWidget(icon);
    QSize size(1290, 2160);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    window.resize(size);
    window.show();
    return app.exec();
}
