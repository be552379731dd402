/*
 * Checks that text drawn from a kept layout (KeptText, AppStyle, KeptLabel) gives exactly the
 * pixels and sizes that plain Qt drawing gives, and that UiScale and MainWindow turn window widths
 * into the expected scale factors. The drawing tests each paint a reference with the ordinary Qt
 * path and a candidate with the kept path into images of one size, then require largestDifference
 * to return zero. Order matters: kept paths are painted more than once, or after a reference or
 * decoy, so that the comparison hits a layout that was stored earlier rather than one made fresh.
 */
#include "desktop/app/main_window.h"
#include "desktop/style/app_style.h"
#include "desktop/style/kept_label.h"
#include "desktop/style/kept_text.h"
#include "desktop/style/ui_scale.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QtTest>

#include <memory>

namespace {

// The largest difference of any colour channel between two images of one size.
int largestDifference(const QImage& one, const QImage& other)
{
    // Compares only red, green and blue through QImage::pixel, so alpha is ignored; for example
    // pixels (10,20,30) and (12,20,27) give 3, and zero means every pixel matches in those
    // channels.
    int worst = 0;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x) {
            const QRgb a = one.pixel(x, y), b = other.pixel(x, y);
            worst = std::max(
                {worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
    return worst;
}

} // namespace

// Every slot with a _data partner runs once per row added there; the last two slots stand alone.
class TestUiScale : public QObject {
    Q_OBJECT

private slots:

    // Text drawn from a kept layout must give the pixels drawText gives, whatever was kept before it:
    // each row first draws a decoy that differs in one thing, so a key that forgot it would hand
    // back the decoy's layout.
    void keptTextLooksAsDrawnText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("elide");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<QString>("decoy"); // what the decoy changes
        // AlignCenter for most rows; the left set keeps lines vertically centred so elided and
        // clipped rows stay in their box.
        const int centre = Qt::AlignCenter, left = Qt::AlignLeft | Qt::AlignVCenter;
        const QString longText = QStringLiteral("とても長いカテゴリーの名前 with a long English tail that cannot fit");
        // Each row names in its last column the one property the decoy paint changes, from colour,
        // font, width, text, elide, flags or dpr.
        QTest::newRow("japanese, colour")
            << QStringLiteral("夕焼けの空") << centre << 0 << QSize(120, 24) << 1.0 << QPointF(3, 5) << "colour";
        QTest::newRow("japanese, box as high as the line")
            << QStringLiteral("夕焼けの空") << centre << 0 << QSize(120, 21) << 1.0 << QPointF(0, 0) << "font";
        QTest::newRow("right-aligned count") << QStringLiteral("123件") << int(Qt::AlignRight | Qt::AlignVCenter) << 0
                                             << QSize(90, 20) << 1.0 << QPointF(1, 2) << "width";
        QTest::newRow("latin, font size")
            << QStringLiteral("masterpiece") << left << 0 << QSize(120, 24) << 1.0 << QPointF(0, 0) << "font";
        QTest::newRow("emoji, text") << QStringLiteral("🎲 ガチャ") << centre << 0 << QSize(100, 28) << 1.0
                                     << QPointF(10, 2) << "text";
        QTest::newRow("elided, box width")
            << longText << left << int(Qt::ElideRight) << QSize(140, 22) << 1.0 << QPointF(1, 1) << "width";
        QTest::newRow("elided, elide mode")
            << longText << left << int(Qt::ElideRight) << QSize(140, 22) << 1.0 << QPointF(1, 1) << "elide";
        QTest::newRow("wrapped, flags") << longText << int(Qt::AlignLeft | Qt::TextWordWrap) << 0 << QSize(150, 60)
                                        << 1.0 << QPointF(2, 0) << "flags";
        QTest::newRow("pixel ratio 2") << QStringLiteral("夕焼け sunset") << centre << 0 << QSize(110, 24) << 2.0
                                       << QPointF(4, 4) << "dpr";
        QTest::newRow("fractional place") << QStringLiteral("夕焼け sunset") << centre << 0 << QSize(110, 24) << 1.0
                                          << QPointF(4.5, 4.25) << "colour";
        // What labels pass, in a box lower than the emoji makes the line.
        QTest::newRow("label flags, clipped to a low box")
            << QStringLiteral("🎲 ガチャ設定")
            << int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextExpandTabs | Qt::AlignAbsolute | Qt::TextForceLeftToRight)
            << 0 << QSize(120, 15) << 1.0 << QPointF(2, 3) << "text";
        // The long text in a 60×14 box overflows both ways, so the kept path must clip exactly
        // where drawText clips.
        QTest::newRow("spills past its box, clipped")
            << longText << left << 0 << QSize(60, 14) << 1.0 << QPointF(0, 3) << "colour";
    }
    void keptTextLooksAsDrawnText()
    {
        QFETCH(QString, text);
        QFETCH(int, flags);
        QFETCH(int, elide);
        QFETCH(QSize, box);
        QFETCH(qreal, dpr);
        QFETCH(QPointF, offset);
        QFETCH(QString, decoy);
        // Logical size 200×80 with the physical size multiplied by the ratio, e.g. 400×160 pixels
        // at ratio 2; the opaque beige fill gives antialiased edges one fixed colour to blend
        // with.
        const auto image = [&](qreal ratio) {
            QImage i(QSize(200, 80) * ratio, QImage::Format_ARGB32_Premultiplied);
            i.setDevicePixelRatio(ratio);
            i.fill(QColor(0xF5, 0xEE, 0xDC));
            return i;
        };
        // drawText does not elide by itself, so the reference path shortens the text with the
        // painter's font metrics at the box width; ElideNone passes the text through unchanged.
        const auto elided = [](const QPainter& p, const QString& t, int mode, int width) {
            return mode == Qt::ElideNone ? t : p.fontMetrics().elidedText(t, Qt::TextElideMode(mode), width);
        };
        QFont font = QApplication::font();
        font.setPixelSize(14);
        const QColor colour(0x1E, 0x3A, 0x8A);

        // The decoy, drawn twice (a line is kept from its second paint) into a box at the same place.
        QImage scratch = image(decoy == "dpr" ? 1.0 : dpr);
        for (int paint = 0; paint < 2; ++paint) {
            QPainter p(&scratch);
            QFont f = font;
            if (decoy == "font")
                f.setPixelSize(17);
            p.setFont(f);
            p.setPen(decoy == "colour" ? QColor(Qt::red) : colour);
            // The width decoy widens the box by 30 pixels, e.g. 90×20 becomes 120×20, with the
            // same top-left corner.
            const QSize b = decoy == "width" ? box + QSize(30, 0) : box;
            KeptText::draw(p, QRect(QPoint(0, 0), b), decoy == "flags" ? Qt::AlignCenter : flags,
                           decoy == "text" ? text + QStringLiteral("!") : text,
                           decoy == "elide" ? Qt::ElideLeft : Qt::TextElideMode(elide));
        }

        // The line painted once before, so that `kept` is painted from what was kept.
        QImage direct = image(dpr), first = image(dpr), kept = image(dpr);
        // direct is the drawText reference, first is the kept path's first paint that stores a
        // layout, and kept is the second paint, which should reuse it; only direct and kept are
        // compared.
        for (QImage* target : {&direct, &first, &kept}) {
            QPainter p(target);
            p.setFont(font);
            p.setPen(colour);
            p.setRenderHint(QPainter::TextAntialiasing);
            // The translation is applied to all three targets, so offsets such as (4.5, 4.25)
            // check that stored layouts land on fractional positions just as drawText does.
            p.translate(offset);
            const QRect r(QPoint(0, 0), box);
            if (target == &direct)
                p.drawText(r, flags, elided(p, text, elide, r.width()));
            else
                KeptText::draw(p, r, flags, text, Qt::TextElideMode(elide));
        }
        // Any nonzero value means the kept path handed back a different layout, most likely the
        // decoy's.
        const int worst = largestDifference(direct, kept);
        QVERIFY2(worst == 0, qPrintable(QStringLiteral("largest difference %1").arg(worst)));
    }

    // The style keeps labels' text; a disabled label keeps the palette's disabled colour.
    void styleKeepsLabelsAsFusionDrawsThem_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("enabled") << true;
        QTest::newRow("disabled") << false;
    }
    void styleKeepsLabelsAsFusionDrawsThem()
    {
        QFETCH(bool, enabled);
        AppStyle kept;
        // Fusion serves as the reference; the unique_ptr deletes the style that QStyleFactory
        // creates.
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        QPalette palette = QApplication::palette();
        // The disabled colour differs clearly from the active one, so a label drawn with the wrong
        // colour group shows up as a large channel difference.
        palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x99, 0x40, 0x40));
        palette.setColor(QPalette::Active, QPalette::WindowText, QColor(0x10, 0x60, 0x10));
        palette.setColor(QPalette::Inactive, QPalette::WindowText, QColor(0x10, 0x60, 0x10));
        palette.setCurrentColorGroup(enabled ? QPalette::Active : QPalette::Disabled);
        QImage images[2];
        const QStyle* styles[2] = {fusion.get(), &kept};
        for (int i = 0; i < 2; ++i) {
            // The kept style paints twice: the second comes from its kept layout.
            for (int pass = 0; pass < (i == 1 ? 2 : 1); ++pass) {
                // The image is made anew on each pass, so for the kept style only the second
                // paint, the one from its stored layout, is compared.
                images[i] = QImage(160, 40, QImage::Format_ARGB32_Premultiplied);
                images[i].fill(Qt::white);
                QPainter p(&images[i]);
                QFont f = QApplication::font();
                f.setPixelSize(13);
                p.setFont(f);
                // Both styles get the same rectangle, flags, palette, enabled flag and text, the
                // text mixing Japanese, an emoji and Latin letters.
                styles[i]->drawItemText(&p, QRect(4, 4, 150, 30), Qt::AlignCenter, palette, enabled,
                                        QStringLiteral("保存 ✨ Save"), QPalette::WindowText);
            }
        }
        const int worst = largestDifference(images[0], images[1]);
        QVERIFY2(worst == 0, qPrintable(QStringLiteral("largest difference %1").arg(worst)));
    }
    // A kept label is measured from the line it then draws: it must take the sizes QLabel takes and,
    // from its first paint, give the pixels QLabel gives. What it does not keep is left to QLabel.
    void keptLabelIsSizedAndDrawnAsQLabel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QMargins>("margins");
        QTest::addColumn<QSize>("room"); // beyond the size hint, for the alignment to show
        const int left = Qt::AlignLeft | Qt::AlignVCenter;
        QTest::newRow("emoji heading") << QStringLiteral("🧩 ピースキャンバス") << 16 << true << left
                                       << QMargins() << QSize(0, 0);
        QTest::newRow("emoji heading with room")
            << QStringLiteral("🎲 ガチャ設定") << 14 << true << left << QMargins() << QSize(30, 9);
        QTest::newRow("emoji heading with margins")
            << QStringLiteral("📦 おもちゃ箱 (一時保管)") << 13 << true << left << QMargins(3, 2, 5, 1) << QSize(7, 4);
        QTest::newRow("japanese, right and bottom")
            << QStringLiteral("ルミヴォクス") << 20 << false << int(Qt::AlignRight | Qt::AlignBottom) << QMargins()
            << QSize(21, 5);
        QTest::newRow("latin, centred") << QStringLiteral("Prompt: 12") << 11 << false << int(Qt::AlignCenter)
                                        << QMargins(1, 1, 1, 1) << QSize(11, 3);
        QTest::newRow("rich text is QLabel's")
            << QStringLiteral("<b>🚫</b> ネガティブ") << 13 << false << left << QMargins() << QSize(0, 0);
        QTest::newRow("two lines are QLabel's")
            << QStringLiteral("🚫 ネガ\nティブ") << 13 << true << left << QMargins() << QSize(4, 4);
    }
    void keptLabelIsSizedAndDrawnAsQLabel()
    {
        QFETCH(QString, text);
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        QFETCH(int, alignment);
        QFETCH(QMargins, margins);
        QFETCH(QSize, room);
        AppStyle style;
        QLabel plain(text);
        KeptLabel kept(text);
        // Both labels share one AppStyle, font, alignment, margins and palette, so any difference
        // in size or pixels comes from KeptLabel itself.
        for (QLabel* label : {&plain, static_cast<QLabel*>(&kept)}) {
            label->setStyle(&style);
            QFont f = QApplication::font();
            f.setPixelSize(pixelSize);
            f.setBold(bold);
            label->setFont(f);
            label->setAlignment(Qt::Alignment(alignment));
            label->setContentsMargins(margins);
            QPalette palette = label->palette();
            palette.setColor(QPalette::Window, QColor(0xF5, 0xEE, 0xDC));
            palette.setColor(QPalette::WindowText, QColor(0x1E, 0x3A, 0x8A));
            label->setPalette(palette);
            // Background filling paints the Window colour across the whole label, making margins
            // and the extra room part of the compared picture.
            label->setAutoFillBackground(true);
        }
        // QLabel first, painted before the kept label measures, so that it draws its text directly.
        const QSize size = plain.sizeHint() + room;
        const QSize minimum = plain.minimumSizeHint();
        plain.resize(size);
        const QImage drawn = plain.grab().toImage();
        // The kept label must report QLabel's own hint, so the extra room is taken away again
        // before comparing.
        QCOMPARE(kept.sizeHint(), size - room);
        QCOMPARE(kept.minimumSizeHint(), minimum);
        // Both labels get the same enlarged size, so alignment inside the extra room is compared
        // as well.
        kept.resize(size);
        const QImage keptImage = kept.grab().toImage();
        QCOMPARE(keptImage.size(), drawn.size());
        const int worst = largestDifference(drawn, keptImage);
        QVERIFY2(worst == 0, qPrintable(QStringLiteral("largest difference %1").arg(worst)));
    }

    // The rows imply two bands: widths of 600 and above scale by width/1290 clamped to 0.65–1.3,
    // narrower ones by width/390 clamped to 0.8–1.2; e.g. 599/390 ≈ 1.54 is lowered to 1.2 and
    // 300/390 ≈ 0.77 is raised to 0.8.
    void factorForWidth_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("scale");
        QTest::newRow("1290") << 1290.0 << 1.0;
        QTest::newRow("645 is the lower bound") << 645.0 << 0.65;
        QTest::newRow("800 raised to 0.65") << 800.0 << 0.65;
        QTest::newRow("1000") << 1000.0 << 1000.0 / 1290.0;
        QTest::newRow("2000 lowered to 1.3") << 2000.0 << 1.3;
        QTest::newRow("600 is wide") << 600.0 << 0.65;
        QTest::newRow("599 is narrow") << 599.0 << 1.2;
        QTest::newRow("390") << 390.0 << 1.0;
        QTest::newRow("320") << 320.0 << 320.0 / 390.0;
        QTest::newRow("300 raised to 0.8") << 300.0 << 0.8;
        QTest::newRow("0") << 0.0 << 0.8;
    }
    void factorForWidth()
    {
        QFETCH(double, width);
        QFETCH(double, scale);
        // qFuzzyCompare is relative, which is sound here because no expected scale is zero.
        QVERIFY(qFuzzyCompare(UiScale::forWidth(width), scale));
    }

    void windowLimitsAndResize()
    {
        MainWindow w;
        // The title and size limits checked next are the ones in force once showAtStart has run.
        w.showAtStart();
        QCOMPARE(w.windowTitle(), QStringLiteral("Lumivox"));
        QCOMPARE(w.minimumSize(), QSize(320, 600));
        QCOMPARE(w.maximumSize(), QSize(1290, 2160));
        QSignalSpy spy(&UiScale::instance(), &UiScale::changed);
        w.resize(1000, 900);
        // QTRY waits because the scale follows the resize only after its events are processed;
        // 1000/1290 matches the wide band.
        QTRY_VERIFY(qFuzzyCompare(uiScale(), 1000.0 / 1290.0));
        w.resize(5000, 5000); // clamped by the maximum size
        QTRY_COMPARE(w.width(), 1290);
        // After the clamp the width is 1290, and 1290/1290 gives a scale of exactly 1.
        QTRY_VERIFY(qFuzzyCompare(uiScale(), 1.0));
        // At least one changed signal must have come from the two resizes; the exact count is not
        // fixed.
        QVERIFY(spy.count() >= 1);
    }
};

QTEST_MAIN(TestUiScale)
#include "test_ui_scale.moc"
