// Finding materials and adding them fast on the canvas screen: the sidebar search, click to add,
// drops that land where they are dropped, completion in the entry fields, and the copy notice.
#include "core/controllers/puzzle_controller.h"
#include "core/utils/text_search.h"
#include "desktop/canvas/canvas_sidebar.h"
#include "desktop/canvas/piece_canvas.h"
#include "desktop/canvas/puzzle_view_desktop.h"
#include "desktop/canvas/tag_board.h"
#include "desktop/dialogs/notice.h"
#include "desktop/style/ui_scale.h"
#include "desktop/widgets/drag_payload.h"
#include "support/core/puzzle_helpers.h"
#include "support/core/store_helpers.h"
#include "support/desktop/widget_helpers.h"
#include "support/desktop/canvas_screen.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QCompleter>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

// CanvasScreenFixture provides m_view, m_controller and m_store. init opens the canvas before each
// test and cleanup closes it after, so tests do not share pieces.
class TestFindAndAdd : public QObject, public CanvasScreenFixture {
    Q_OBJECT

    PuzzleController& c() { return *m_controller; }
    CanvasSidebar* sidebar() { return m_view->sidebar(); }
    TagBoard* board() { return sidebar()->tagBoard(); }
    QLineEdit* search() { return sidebar()->searchField(); }
    // Spells of the pieces on the canvas, in canvas order.
    QStringList spells()
    {
        QStringList out;
        for (const PiecePtr& p : c().pieces())
            out << p->spell;
        return out;
    }
    // Spells of the tags the board shows, in display order, whether it is browsing categories or
    // showing search results.
    QStringList shownSpells()
    {
        QStringList out;
        for (const TagBoard::Tag& tag : board()->shownTags())
            out << board()->spell(tag);
        return out;
    }
    // Types text key by key, as an input method delivers it (QTest's key clicks take ASCII only).
    static void typeText(QWidget* widget, const QString& text)
    {
        for (QChar ch : text) {
            // A key event with Key_unknown and the character as its text is inserted by QLineEdit
            // like typed input, one press and release per character.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(widget, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(widget, &release);
        }
    }
    void type(const QString& text)
    {
        // Clearing first makes each query stand alone, with the text changing once per typed
        // character.
        search()->clear();
        typeText(search(), text);
    }

private slots:
    // Each test opens the canvas at 1290 by 1100 and fails at once if it cannot.
    void init() { QVERIFY(openCanvas(1290, 1100)); }
    void cleanup() { closeCanvas(); }

    void searchShowsMatchesOfEveryCategory()
    {
        QCOMPARE(search()->placeholderText(), QStringLiteral("素材を検索"));
        // The upper-case query checks that search ignores case.
        type(QStringLiteral("HAIR"));
        QVERIFY(board()->isSearching());
        // Every material whose label or spell holds "hair", and nothing else, grouped by category.
        QStringList expected;
        // The expectation walks the library category by category, so the comparison also checks
        // the order of the results.
        for (const Json& category : c().categories())
            for (const Json& item : category["items"])
                if (json::qs(json::stringOr(item, "v")).contains(QStringLiteral("hair"), Qt::CaseInsensitive))
                    expected << json::qs(json::stringOr(item, "v"));
        // More than four matches make this a real multi-match rather than a lucky single hit.
        QVERIFY(expected.size() > 4);
        QCOMPARE(shownSpells(), expected);
        // Collects the category of each run of tags. More than one run, in ascending order, means
        // the results are grouped by category.
        QList<int> categories;
        for (const TagBoard::Tag& tag : board()->shownTags())
            if (categories.isEmpty() || categories.last() != tag.category)
                categories << tag.category;
        QVERIFY(categories.size() > 1);
        QVERIFY(std::is_sorted(categories.begin(), categories.end()));
        // The first match starts as the current tag, which Enter would add.
        QCOMPARE(board()->currentTag(), 0);

        // Kana and width do not matter; Escape clears and shows the categories again.
        type(QStringLiteral("ろんぐへあー"));
        // A hiragana query finds the single material "long hair".
        QCOMPARE(shownSpells(), QStringList{QStringLiteral("long hair")});
        type(QStringLiteral("ＧＩＲＬ"));
        QVERIFY(shownSpells().contains(QStringLiteral("girl")));
        type(QStringLiteral("no such material"));
        QVERIFY(board()->shownTags().isEmpty());
        QTest::keyClick(search(), Qt::Key_Escape);
        QVERIFY(search()->text().isEmpty());
        QVERIFY(!board()->isSearching());
        QVERIFY(board()->shownTags().isEmpty()); // every category closed, as before the search
        // Escape leaves all 14 categories listed.
        QCOMPARE(board()->categoryCount(), 14);
    }

    void enterAddsCurrentMatchAndArrowsMove()
    {
        type(QStringLiteral("hair"));
        const QStringList matches = shownSpells();
        // Return adds the current match, index 0, as the only piece.
        QTest::keyClick(search(), Qt::Key_Return);
        QCOMPARE(spells(), QStringList{matches[0]});
        // The text stays selected, so the next material is typed straight over it.
        QCOMPARE(search()->selectedText(), QStringLiteral("hair"));
        // Down, down, up moves the current tag from 0 to 1.
        QTest::keyClick(search(), Qt::Key_Down);
        QTest::keyClick(search(), Qt::Key_Down);
        QTest::keyClick(search(), Qt::Key_Up);
        QCOMPARE(board()->currentTag(), 1);
        QTest::keyClick(search(), Qt::Key_Enter);
        QCOMPARE(spells(), (QStringList{matches[0], matches[1]}));
        // A piece added from the keyboard gets a "drag_" id and the board's colour for its tag.
        QVERIFY(c().pieces().last()->id.startsWith(QStringLiteral("drag_")));
        QCOMPARE(c().pieces().last()->colorValue, board()->colorValue(board()->shownTags()[1]));
        // Nothing found: Enter adds nothing.
        type(QStringLiteral("zzzz"));
        QTest::keyClick(search(), Qt::Key_Return);
        QCOMPARE(c().pieces().size(), 2);
    }

    void ctrlFReachesTheSearch()
    {
        // The window must be active for the shortcut to reach it, and QTRY allows for focus moving
        // after the key event returns.
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        m_view->canvas()->setFocus();
        QTest::keyClick(m_view->canvas(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(search()->hasFocus());
    }

    // The sentence of the first-run report, composed by typing and Enter only, then copied.
    void composeBySearchOnly()
    {
        for (const QString& query :
             {QStringLiteral("女の子"), QStringLiteral("銀"), QStringLiteral("ろんぐへあ"), QStringLiteral("学生"),
              QStringLiteral("smiling"), QStringLiteral("桜"), QStringLiteral("公園"), QStringLiteral("傑作")}) {
            // Selecting all first makes each query replace the previous one.
            search()->selectAll();
            typeText(search(), query);
            QTest::keyClick(search(), Qt::Key_Return);
        }
        // Each query adds its first match. "銀" gives "silver" and "桜" gives "cherry blossom
        // color", joined by ", " in order.
        QCOMPARE(c().generatedPrompt(), QStringLiteral("girl, silver, long hair, school uniform, smiling, cherry "
                                                       "blossom color, park, masterpiece"));
        // Ctrl+C on the canvas copies the generated prompt and shows a 1000 ms notice.
        QTest::keyClick(m_view->canvas(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), c().generatedPrompt());
        QCOMPARE(shownNoticeText(m_view.get()), QStringLiteral("📋 コピーしました"));
        QCOMPARE(shownNotice(m_view.get())->durationMs(), 1000);
    }

    // One table for where a material lands: clicked in the sidebar or dropped on the canvas.
    void whereTagsLand_data()
    {
        // how is click or the drop target, selected lists the ids selected first, and cell is the
        // piece index used by the cell rows. In expected, N marks the new piece.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<int>("cell");
        QTest::addColumn<QString>("expected");
        // With nothing selected, a click appends after c.
        QTest::newRow("click, nothing selected") << "click" << QStringList{} << -1 << "a,b,c,N";
        // One selected piece that is not last takes the new piece right after it, so a gives
        // a,N,b,c.
        QTest::newRow("click, one selected") << "click" << QStringList{"a"} << -1 << "a,N,b,c";
        // With the last piece selected, or two pieces selected, the click appends.
        QTest::newRow("click, last selected") << "click" << QStringList{"c"} << -1 << "a,b,c,N";
        QTest::newRow("click, two selected") << "click" << QStringList{"a", "b"} << -1 << "a,b,c,N";
        // A drop lands at its target: the start zone or piece 0 puts N first, and piece 2 puts it
        // before c.
        QTest::newRow("drop on the start zone") << "start" << QStringList{} << -1 << "N,a,b,c";
        QTest::newRow("drop on the first piece") << "cell" << QStringList{} << 0 << "N,a,b,c";
        QTest::newRow("drop on a middle piece") << "cell" << QStringList{} << 2 << "a,b,N,c";
        // The end zone and empty space both append.
        QTest::newRow("drop on the end zone") << "end" << QStringList{} << -1 << "a,b,c,N";
        QTest::newRow("drop on empty space") << "empty" << QStringList{} << -1 << "a,b,c,N";
    }
    void whereTagsLand()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, selected);
        QFETCH(int, cell);
        fill(c(), {piece("a"), piece("b"), piece("c")});
        for (const QString& id : selected)
            c().toggleSelection(id);
        PieceCanvas* canvas = m_view->canvas();
        if (how == QLatin1String("click")) {
            // The click route searches one material and clicks the first tag's centre in viewport
            // coordinates.
            type(QStringLiteral("school uniform"));
            const QRect tag = board()->tagRect(0);
            QVERIFY(!tag.isEmpty());
            QTest::mouseClick(board()->viewport(), Qt::LeftButton, {}, tag.center());
        } else {
            QPointF at;
            if (how == QLatin1String("start"))
                at = canvas->startZoneRect().center();
            else if (how == QLatin1String("cell"))
                at = canvas->pieceRect(cell).center();
            else if (how == QLatin1String("end"))
                at = canvas->endZoneRect().center();
            else
                at = QPointF(canvas->width() - 5, canvas->height() - 5);
            // The dropped piece has the same spell as the clicked material, so both routes can be
            // checked the same way.
            QVERIFY(dropOn(canvas, LumivoxMimeData::forPiece(piece("N", false, "school uniform")), at));
        }
        QStringList order;
        // The new piece is found by its spell because its id is generated.
        for (const PiecePtr& p : c().pieces())
            order << (p->spell == QLatin1String("school uniform") ? QStringLiteral("N") : p->id);
        QTEST(order.join(u','), "expected");
        // No insertion marker is left behind after a click or a drop.
        QCOMPARE(canvas->insertionIndex(), -1);
        // Added after the one selected piece, the new piece becomes the selection, so the next
        // material follows it.
        if (how == QLatin1String("click") && selected.size() == 1)
            QCOMPARE(c().selectedIds(), QSet<QString>{c().pieces()[order.indexOf(QStringLiteral("N"))]->id});
    }

    void newPieceHoverMarksWhereItLands()
    {
        fill(c(), {piece("a"), piece("b")});
        PieceCanvas* canvas = m_view->canvas();
        std::unique_ptr<QMimeData> data(LumivoxMimeData::forPiece(piece("N")));
        // Entering over piece 1 marks index 1, and moving to the start zone marks 0.
        QDragEnterEvent enter(canvas->pieceRect(1).center().toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &enter);
        QCOMPARE(canvas->insertionIndex(), 1);
        QDragMoveEvent start(canvas->startZoneRect().center().toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton,
                             {});
        QApplication::sendEvent(canvas, &start);
        QCOMPARE(canvas->insertionIndex(), 0);
        QDragMoveEvent end(canvas->endZoneRect().center().toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &end);
        // Over the end zone the index is -1 and the end zone is flagged as hovered, and leaving
        // clears the flag.
        QCOMPARE(canvas->insertionIndex(), -1);
        QVERIFY(canvas->isEndZoneHovered());
        QDragLeaveEvent leave;
        QApplication::sendEvent(canvas, &leave);
        QVERIFY(!canvas->isEndZoneHovered());
    }

    void doubleClickAddsOnce()
    {
        type(QStringLiteral("girl"));
        const QPoint at = board()->tagRect(0).center();
        // Clicks at given times: two within the double-click interval are one double click.
        auto click = [&](ulong time, bool doubleClick = false) {
            QWidget* target = board()->viewport();
            const QPointF global = target->mapToGlobal(QPointF(at));
            QMouseEvent press(doubleClick ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, QPointF(at), global,
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            press.setTimestamp(time);
            QApplication::sendEvent(target, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            release.setTimestamp(time + 1);
            QApplication::sendEvent(target, &release);
        };
        // Times are set from the platform's double-click interval, so the test holds for any
        // setting.
        const ulong interval = ulong(QApplication::doubleClickInterval());
        click(1000);
        // A single click adds the material at once.
        QCOMPARE(spells(), QStringList{QStringLiteral("girl")});
        // A known spell is not captured into the toy box, as on a drop.
        QCOMPARE(c().toyBox().size(), 0);
        click(1000 + interval / 4);           // the second press of a double click
        click(1000 + interval / 4 + 2, true); // and the double-click event itself
        QCOMPARE(c().pieces().size(), 1);
        click(1000 + 3 * interval); // a click of its own again
        // A click three intervals later adds a second piece.
        QCOMPARE(c().pieces().size(), 2);
    }

    void clickOnHeaderOpensCategory()
    {
        QVERIFY(board()->shownTags().isEmpty());
        // The point is given in scaled units so it lands on the first category header whatever the
        // UI scale.
        QTest::mouseClick(board()->viewport(), Qt::LeftButton, {}, QPoint(40, scaled(8) + scaled(18)));
        QCOMPARE(board()->isExpanded(0), true);
        // Opening category 0 shows its 20 tags.
        QCOMPARE(board()->shownTags().size(), 20);
        // The tags can be clicked once shown.
        QTest::mouseClick(board()->viewport(), Qt::LeftButton, {}, board()->tagRect(3).center());
        QCOMPARE(spells(), QStringList{board()->spell(board()->shownTags()[3])});
    }

    void tagTooltip()
    {
        type(QStringLiteral("公園"));
        const TagBoard::Tag tag = board()->shownTags().first();
        // The tooltip lists the label, the spell, the category and the add hint, one per line.
        QCOMPARE(board()->toolTipFor(tag),
                 QStringLiteral("公園\npark\nカテゴリー: 背景\nクリックまたはドラッグで追加"));
    }

    void worksTabFindsWorksByTitleAndSpell()
    {
        // Tab 1 is searched by a mixed-case query that matches one work.
        sidebar()->setCurrentTab(1);
        type(QStringLiteral("ULTRA-detailed"));
        QList<QWidget*> shown;
        for (QWidget* line : sidebar()->findChildren<QWidget*>(QStringLiteral("workLine")))
            if (line->isVisibleTo(sidebar()))
                shown << line;
        QCOMPARE(shown.size(), 1);
        QTest::keyClick(search(), Qt::Key_Return);
        // Return adds that work, whose spell is the whole prompt.
        QCOMPARE(c().generatedPrompt(), QStringLiteral("masterpiece, best quality, ultra-detailed"));
        QTest::keyClick(search(), Qt::Key_Escape);
        int visible = 0;
        for (QWidget* line : sidebar()->findChildren<QWidget*>(QStringLiteral("workLine")))
            visible += line->isVisibleTo(sidebar()) ? 1 : 0;
        QCOMPARE(visible, 0); // folders closed again, as the user left them
    }

    void completionFillsTheOtherField_data()
    {
        // field is the entry typed into, typed is the prefix, and name and spell are what the
        // added piece must hold.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("spell");
        QTest::newRow("label fills spell") << "displayNameField"
                                           << "女の"
                                           << "女の子"
                                           << "girl";
        QTest::newRow("spell fills label") << "spellField"
                                           << "school u"
                                           << "学生服"
                                           << "school uniform";
    }
    void completionFillsTheOtherField()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        m_view->activateWindow();
        // The window must be active for the completer popup to show.
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        auto* edit = m_view->findChild<QLineEdit*>(field);
        edit->setFocus();
        typeText(edit, typed);
        QCompleter* completer = edit->completer();
        QVERIFY(completer);
        QTRY_VERIFY(completer->popup()->isVisible());
        // Exactly one completion is offered. Down selects it and Return chooses it.
        QCOMPARE(completer->completionCount(), 1);
        QTest::keyClick(completer->popup(), Qt::Key_Down);
        QTest::keyClick(completer->popup(), Qt::Key_Return);
        // Choosing with Enter fills the other field and adds the piece with both.
        QCOMPARE(c().pieces().size(), 1);
        QTEST(c().pieces().last()->name, "name");
        QTEST(c().pieces().last()->spell, "spell");
    }

    // The search index and the completions are built when first used after a change of the library;
    // a material another writer has just added is found by both.
    void searchAndCompletionFollowALibraryChange()
    {
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        type(QStringLiteral("hair"));
        QVERIFY(!shownSpells().isEmpty());
        // The search index and the name completions are used once before the change, so the test
        // shows that they are rebuilt rather than kept.
        auto* name = m_view->findChild<QLineEdit*>("displayNameField");
        name->setFocus();
        typeText(name, QStringLiteral("笑顔"));
        QTRY_VERIFY(name->completer()->popup()->isVisible());
        // The popup is hidden and the field cleared so that the later typing starts fresh.
        name->completer()->popup()->hide();
        name->clear();
        search()->setFocus();

        // A new item is appended to category 0 and the whole library is written to the store as
        // raw text. The controller sees it immediately.
        Json categories = Json::array();
        for (const Json& category : c().categories())
            categories.push_back(category);
        categories[0]["items"].push_back(Json{{"l", "虹色の翼"}, {"v", "prismatic wings"}});
        m_store->setString(QStringLiteral("A_material_data"), json::dumpQ(categories));
        QCOMPARE(json::stringOr(c().categories()[0]["items"].back(), "v"), std::string("prismatic wings"));

        type(QStringLiteral("prismatic"));
        QCOMPARE(shownSpells(), QStringList{QStringLiteral("prismatic wings")});
        name->setFocus();
        typeText(name, QStringLiteral("虹色"));
        QCompleter* completer = name->completer();
        QTRY_VERIFY(completer->popup()->isVisible());
        QCOMPARE(completer->completionCount(), 1);
        QCOMPARE(completer->currentCompletion(), QStringLiteral("虹色の翼"));
    }

    // The board reads again only the categories the library changed in; what it shows is still
    // the whole library, with the categories after a grown or shrunk one in their places.
    void boardFollowsEachChangedCategory()
    {
        // Copies the categories, applies the edit and stores the whole library as text.
        auto write = [&](const std::function<void(Json&)>& edit) {
            Json categories = Json::array();
            for (const Json& category : c().categories())
                categories.push_back(category);
            edit(categories);
            m_store->setString(QStringLiteral("A_material_data"), json::dumpQ(categories));
        };
        // The spells of every expanded category, read from the controller, are what a full rebuild
        // of the board would show.
        auto expected = [&] {
            QStringList out;
            for (int category = 0; category < board()->categoryCount(); ++category)
                if (board()->isExpanded(category))
                    for (const Json& item : c().categories()[size_t(category)]["items"])
                        out << json::qs(json::stringOr(item, "v"));
            return out;
        };
        write([](Json&) {}); // the library as stored text, as after any save
        for (int category : {1, 2, 3})
            board()->setExpanded(category, true);
        QCOMPARE(shownSpells(), expected());
        // Per-category revisions, compared after each write.
        const std::vector<quint64> before = c().categoryRevisions();

        write([](Json& categories) {
            categories[2]["items"].push_back(Json{{"l", "一"}, {"v", "grown one"}});
            categories[2]["items"].push_back(Json{{"l", "二"}, {"v", "grown two"}});
            categories[3]["items"][0]["v"] = "edited spell";
        });
        // Untouched category 1 keeps its revision, while edited category 2 gets a new one.
        QCOMPARE(c().categoryRevisions()[1], before[1]);
        QVERIFY(c().categoryRevisions()[2] != before[2]);
        QCOMPARE(shownSpells(), expected());
        QVERIFY(shownSpells().contains(QStringLiteral("grown two")));
        QVERIFY(shownSpells().contains(QStringLiteral("edited spell")));

        // Removing the first item of category 1 shrinks it, and the categories after it must keep
        // their places.
        write([](Json& categories) { categories[1]["items"].erase(0); });
        QCOMPARE(shownSpells(), expected());
        // Edits of the items of one category alone: the board takes just those items.
        write([](Json& categories) {
            Json& items = categories[2]["items"];
            items.insert(items.begin() + 1, Json{{"l", "間"}, {"v", "in between"}});
        });
        // An edit of items in one category alone is recorded with that category's index.
        QCOMPARE(c().lastItemChange().category, qsizetype(2));
        QCOMPARE(shownSpells(), expected());
        write([](Json& categories) { categories[3]["items"][1]["v"] = "edited again"; });
        QCOMPARE(c().lastItemChange().category, qsizetype(3));
        QCOMPARE(shownSpells(), expected());
        write([](Json& categories) { categories[2]["items"].erase(categories[2]["items"].size() - 1); });
        QCOMPARE(shownSpells(), expected());
        QVERIFY(!shownSpells().contains(QStringLiteral("grown two")));
        write([](Json& categories) { categories[2]["items"].push_back(Json{{"l", "二"}, {"v", "grown two"}}); });
        QCOMPARE(shownSpells(), expected());
        // A category removed moves every one after it.
        write([](Json& categories) { categories.erase(0); });
        // After category 0 is removed, 13 remain and the old category 2 is now category 1. This is
        // why the edit below looks in categories[1] for "grown one".
        QCOMPARE(board()->categoryCount(), 13);
        QCOMPARE(shownSpells(), expected());
        type(QStringLiteral("edited spell"));
        QCOMPARE(shownSpells(), QStringList{QStringLiteral("edited spell")});
        type(QStringLiteral("grown"));
        QCOMPARE(shownSpells(), QStringList({QStringLiteral("grown one"), QStringLiteral("grown two")}));
        // An item edit while searching: the matches follow it.
        write([](Json& categories) {
            for (Json& item : categories[1]["items"])
                if (item["v"] == "grown one")
                    item["v"] = "grown uno";
        });
        QCOMPARE(shownSpells(), QStringList({QStringLiteral("grown uno"), QStringLiteral("grown two")}));
    }

    void completionByMouseFillsWithoutAdding()
    {
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        auto* name = m_view->findChild<QLineEdit*>("displayNameField");
        name->setFocus();
        typeText(name, QStringLiteral("笑顔"));
        QCompleter* completer = name->completer();
        QTRY_VERIFY(completer->popup()->isVisible());
        QAbstractItemView* popup = completer->popup();
        const QModelIndex first = popup->model()->index(0, completer->completionColumn());
        // Clicking a completion fills the name and spell fields but adds no piece, unlike choosing
        // with Enter.
        QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, popup->visualRect(first).center());
        QCOMPARE(name->text(), QStringLiteral("笑顔"));
        QCOMPARE(m_view->findChild<QLineEdit*>("spellField")->text(), QStringLiteral("smiling"));
        QVERIFY(c().pieces().isEmpty());
    }

    void enterInTheNameFieldAdds()
    {
        auto* name = m_view->findChild<QLineEdit*>("displayNameField");
        m_view->findChild<QLineEdit*>("spellField")->setText(QStringLiteral("my spell"));
        name->setText(QStringLiteral("私の"));
        // Return in the name field adds a piece with the name and spell typed into the two fields.
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(c().pieces().size(), 1);
        QCOMPARE(c().pieces().first()->name, QStringLiteral("私の"));
    }

    void copyWithNothingOnTheCanvasSaysSo()
    {
        // With no pieces, copying leaves the clipboard unchanged and shows a notice instead.
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        QTest::mouseClick(m_view->findChild<QPushButton*>("copyButton"), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
        QCOMPARE(shownNoticeText(m_view.get()), QStringLiteral("キャンバスが空です"));
    }
};

// QTEST_MAIN creates the application object and runs every private slot with init and cleanup
// around each.
QTEST_MAIN(TestFindAndAdd)
#include "test_find_and_add.moc"
