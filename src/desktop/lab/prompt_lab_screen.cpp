/*
 * Builds the prompt lab screen: a side bar, a paste box, a preview table backed by
 * ImportPreviewModel, a destination picker and a footer of actions, and reflows them when the
 * window gets narrow. Each edit to the paste restarts m_readTimer. When it fires, readNow parses a
 * short text on the spot and hands a long one to ImportParseJob, whose finished signal lands in
 * showResult. Both paths fill the model against a library that is built lazily from the atelier
 * and cached until the atelier reports a change; that change marks it stale and queues a single
 * re-judging. The register and canvas actions flush any pending read first, so they act on what
 * the box holds now.
 */
#include "desktop/lab/prompt_lab_screen.h"

#include "core/controllers/atelier_controller.h"
#include "core/controllers/puzzle_controller.h"
#include "core/data/prompt_library.h"
#include "core/models/clock.h"
#include "desktop/dialogs/notice.h"
#include "desktop/dialogs/store_notices.h"
#include "desktop/lab/import_destination.h"
#include "desktop/lab/import_parse_job.h"
#include "desktop/lab/import_preview_model.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/ui_scale.h"
#include "desktop/widgets/fit_scroll.h"
#include "desktop/widgets/menu_button.h"
#include "desktop/widgets/side_drawer.h"
#include "desktop/widgets/styled_parts.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// Used in two places: as the placeholder when the box has text but no rows were read, and as the
// notice when an action finds no rows to work on.
const QString kNothingReadable = QStringLiteral("読み取れる素材がありません");
// Shown while the box is empty or holds only whitespace.
const QString kPlaceholder = QStringLiteral("ここに自動解析されたピースが並ぶんだぉ！");

// Names the format the parser recognised, for the start of the summary line; Shape::None falls
// through to an empty string.
QString shapeName(MaterialImport::Shape shape)
{
    switch (shape) {
    case MaterialImport::Shape::JsonArray:
        return QStringLiteral("JSON");
    case MaterialImport::Shape::JsonObject:
        return QStringLiteral("JSON（ラベル→呪文）");
    case MaterialImport::Shape::Lines:
        return QStringLiteral("ラベル：呪文の行");
    case MaterialImport::Shape::Csv:
        return QStringLiteral("CSV");
    case MaterialImport::Shape::Table:
        return QStringLiteral("表");
    case MaterialImport::Shape::Prompt:
        return QStringLiteral("プロンプト");
    case MaterialImport::Shape::None:
        break;
    }
    return QString();
}

} // namespace

// The order of construction matters: the model and the job must exist before buildMain, because
// buildPreview hands m_model to the table. buildSideBar must run before m_side->layout() is cast,
// and m_input must exist before its document is connected.
PromptLabScreen::PromptLabScreen(AtelierController& atelier, PuzzleController& puzzle, QWidget* parent)
    : QWidget(parent)
    , m_atelier(atelier)
    , m_puzzle(puzzle)
{
    setObjectName(QStringLiteral("promptLabScreen"));
    m_model = new ImportPreviewModel(this);
    m_job = new ImportParseJob(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildSideBar());
    auto* sideLine = new Line(Qt::Vertical, 1, Tone::divider, this);
    row->addWidget(sideLine);
    row->addWidget(fitScroll(buildMain(), this, QStringLiteral("labScroll")), 1);
    // A narrow window puts the side bar along the top, as a strip with the title and the way back.
    auto* sideColumn = static_cast<QBoxLayout*>(m_side->layout());
    onNarrow(
        this, [] { return kDrawerBelowWidth; },
        [this, row, sideColumn, sideLine](bool narrow) {
            // m_narrow is set before fitSideBar runs at the end of this lambda, because fitSideBar
            // chooses between a fixed and a free width from it.
            m_narrow = narrow;
            row->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
            sideColumn->setDirection(narrow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
            if (narrow)
                setScaledMargins(sideColumn, 12, 6, 8, 6);
            else
                setScaledMargins(sideColumn, 8, 32, 8, 20);
            m_sideIcon->setVisible(!narrow);
            sideLine->setVisible(!narrow);
            fitSideBar();
        });

    // Single-shot, so each edit restarts the countdown instead of queueing one read per keystroke.
    m_readTimer.setSingleShot(true);
    connect(&m_readTimer, &QTimer::timeout, this, &PromptLabScreen::readNow);
    // contentsChange reports how many characters were removed and added. A change of more than one
    // character in one go (a paste, a clear, a replaced selection) is read at once. For example,
    // typing one letter gives 0 + 1 = 1, which is read after a 150 ms pause; pasting 40 characters
    // gives 0 + 40, which is read at the next turn.
    connect(m_input->document(), &QTextDocument::contentsChange, this,
            [this](int, int removed, int added) { onTextChanged(removed + added > 1); });
    // The job reports progress in per mille, which matches the 0 to 1000 range the bar gets in
    // buildPreview.
    connect(m_job, &ImportParseJob::progressed, this, [this](int permille) { m_progress->setValue(permille); });
    connect(m_job, &ImportParseJob::finished, this, &PromptLabScreen::showResult);
    connect(m_model, &ImportPreviewModel::summaryChanged, this, &PromptLabScreen::updateSummary);
    connect(&m_atelier, &AtelierController::changed, this, &PromptLabScreen::onLibraryChanged);
    onScaleChanged(this, [this] { restyle(); });
    restyle();
    // With the model still empty, this shows the placeholder, hides the summary and disables both
    // check buttons.
    updateSummary();
}

PromptLabScreen::~PromptLabScreen() = default;

QWidget* PromptLabScreen::buildSideBar()
{
    // Kept in a member because the constructor's narrow handler, fitSideBar and restyle all reach
    // the side bar through it.
    m_side = new QWidget(this);
    m_side->setObjectName(QStringLiteral("labSideBar"));
    // Needed so the background that restyle sets through the style sheet is painted on a plain
    // QWidget.
    m_side->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(m_side);
    setScaledMargins(column, 8, 32, 8, 20);
    setScaledSpacing(column, 12);
    auto* icon = new IconLabel(
        QStringLiteral("science"), 56, [] { return argb(currentTheme().primary); }, m_side);
    icon->setObjectName(QStringLiteral("labIcon"));
    // Kept so the narrow layout can hide the icon in the top strip.
    m_sideIcon = icon;
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new TextLabel(QStringLiteral("PROMPT LAB"), 14, true, Tone::text, m_side);
    title->setObjectName(QStringLiteral("labTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    // In the tall column the stretch pushes the back button to the bottom; in the narrow row it
    // pushes the button to the far end.
    column->addStretch(1);
    auto* back = new MenuButton(QStringLiteral("arrow_back"), QStringLiteral("戻る"), m_side);
    back->setObjectName(QStringLiteral("labBackButton"));
    // Forwarded as a signal: the screen does not navigate by itself.
    connect(back, &MenuButton::clicked, this, &PromptLabScreen::backRequested);
    column->addWidget(back, 0, Qt::AlignHCenter);
    return m_side;
}

QWidget* PromptLabScreen::buildMain()
{
    auto* main = new QWidget(this);
    main->setObjectName(QStringLiteral("labMain"));
    auto* column = new QVBoxLayout(main);
    setScaledMargins(column, 32, 24, 32, 20);
    setScaledSpacing(column, 12);

    auto* headerRow = new QHBoxLayout;
    auto* header = new QVBoxLayout;
    setScaledSpacing(header, 6);
    auto* title = new TextLabel(QStringLiteral("🔬 AI素材・一括インポート"), 24, true, Tone::text, main);
    title->setObjectName(QStringLiteral("labHeader"));
    header->addWidget(title);
    auto* subtitle = new TextLabel(QStringLiteral("AIが生成したテキストやJSONを貼り付けて、一気に素材登録するぜっ！"),
                                   14, false, Tone::grey, main);
    subtitle->setObjectName(QStringLiteral("labSubtitle"));
    subtitle->setWordWrap(true);
    header->addWidget(subtitle);
    headerRow->addLayout(header, 1);
    auto* copy = new TextButton(QStringLiteral("📋 AIへの依頼文をコピー"), main);
    copy->setObjectName(QStringLiteral("labCopyRequestButton"));
    copy->setToolTip(QStringLiteral("チャットAIに素材リストをJSONで答えてもらうための依頼文です"));
    connect(copy, &QPushButton::clicked, this, &PromptLabScreen::copyRequest);
    headerRow->addWidget(copy, 0, Qt::AlignTop);
    column->addLayout(headerRow);
    title->setWordWrap(true);
    // Below 620 scaled pixels the copy button drops under the title instead of squeezing it.
    onNarrow(
        main, [] { return scaled(620); },
        [headerRow](bool narrow) {
            headerRow->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        });

    m_inputFrame = new Card(main);
    m_inputFrame->setObjectName(QStringLiteral("labInputFrame"));
    auto* frameLayout = new QVBoxLayout(m_inputFrame);
    setScaledMargins(frameLayout, 12, 10, 12, 10);
    m_input = new QPlainTextEdit(m_inputFrame);
    m_input->setObjectName(QStringLiteral("labInput"));
    m_input->setFrameShape(QFrame::NoFrame);
    m_input->setPlaceholderText(
        QStringLiteral("ここにAIの回答を貼り付けてね...\n例：[{'l': '赤色', 'v': 'red'}, ...]"));
    frameLayout->addWidget(m_input);
    column->addWidget(m_inputFrame);
    // The hint in the readable grey (style sheets around it would derive a fainter one).
    onLook(m_input, [this] {
        QPalette p = m_input->palette();
        p.setColor(QPalette::PlaceholderText, Tone::grey());
        m_input->setPalette(p);
    });

    // The preview gets the leftover height (stretch 1), because restyle gives the input frame a
    // fixed height.
    column->addWidget(buildPreview(main), 1);
    m_destination = new ImportDestination(m_atelier, main);
    column->addWidget(m_destination);
    column->addWidget(buildFooter(main));
    return main;
}

QWidget* PromptLabScreen::buildPreview(QWidget* parent)
{
    auto* preview = new QWidget(parent);
    preview->setObjectName(QStringLiteral("labPreview"));
    auto* previewLayout = new QVBoxLayout(preview);
    setScaledMargins(previewLayout, 0, 4, 0, 0);
    setScaledSpacing(previewLayout, 6);
    auto* titleRow = new QHBoxLayout;
    setScaledSpacing(titleRow, 8);
    auto* previewTitle = new TextLabel(QStringLiteral("📋 抽出された素材（プレビュー）"), 16, true, Tone::text, preview);
    previewTitle->setObjectName(QStringLiteral("labPreviewTitle"));
    previewTitle->setWordWrap(true);
    // The title takes what the buttons leave: a stretch beside it made it wrap over four lines at 420 px.
    titleRow->addWidget(previewTitle, 1);
    m_checkAll = new TextButton(QStringLiteral("すべて選択"), preview);
    m_checkAll->setObjectName(QStringLiteral("labCheckAllButton"));
    m_checkNone = new TextButton(QStringLiteral("すべて解除"), preview);
    m_checkNone->setObjectName(QStringLiteral("labCheckNoneButton"));
    connect(m_checkAll, &QPushButton::clicked, this, [this] { m_model->setAllChecked(true); });
    connect(m_checkNone, &QPushButton::clicked, this, [this] { m_model->setAllChecked(false); });
    titleRow->addWidget(m_checkAll);
    titleRow->addWidget(m_checkNone);
    previewLayout->addLayout(titleRow);
    // On a line of its own: with 100,000 rows the counts are long.
    m_summary = new TextLabel(QString(), 13, false, Tone::grey, preview);
    m_summary->setObjectName(QStringLiteral("labSummary"));
    // Stays hidden until updateSummary finds rows to count.
    m_summary->hide();
    previewLayout->addWidget(m_summary);

    m_progress = new QProgressBar(preview);
    m_progress->setObjectName(QStringLiteral("labProgress"));
    // Per mille, so the progressed value from the job can be used as it comes.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->hide();
    previewLayout->addWidget(m_progress);

    // The placeholder is added first, so it is the current page until updateSummary switches to
    // the table.
    m_previewStack = new QStackedWidget(preview);
    m_placeholder = new TextLabel(kPlaceholder, 14, false, Tone::grey, preview);
    m_placeholder->setObjectName(QStringLiteral("labPreviewPlaceholder"));
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_previewStack->addWidget(m_placeholder);
    m_table = new QTableView(preview);
    m_table->setObjectName(QStringLiteral("labPreviewTable"));
    m_table->setModel(m_model);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setAlternatingRowColors(true);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::SelectedClicked);
    // Row heights stay at the default size that restyle sets (26 scaled pixels).
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* columns = m_table->horizontalHeader();
    // Only Spell stretches to fill the view. Check and Weight keep the fixed widths from restyle,
    // and Label and State start at restyle's widths but can be dragged.
    columns->setSectionResizeMode(ImportPreviewModel::Check, QHeaderView::Fixed);
    columns->setSectionResizeMode(ImportPreviewModel::Label, QHeaderView::Interactive);
    columns->setSectionResizeMode(ImportPreviewModel::Spell, QHeaderView::Stretch);
    columns->setSectionResizeMode(ImportPreviewModel::Weight, QHeaderView::Fixed);
    columns->setSectionResizeMode(ImportPreviewModel::State, QHeaderView::Interactive);
    m_previewStack->addWidget(m_table);
    previewLayout->addWidget(m_previewStack, 1);
    return preview;
}

QWidget* PromptLabScreen::buildFooter(QWidget* parent)
{
    auto* footerWidget = new QWidget(parent);
    auto* footer = new QHBoxLayout(footerWidget);
    footer->setContentsMargins(0, 0, 0, 0);
    setScaledSpacing(footer, 12);
    // The leading stretch keeps the three buttons at the right edge in the wide layout.
    footer->addStretch(1);
    auto* clear = new TextButton(QStringLiteral("クリア"), footerWidget);
    clear->setObjectName(QStringLiteral("labClearButton"));
    footer->addWidget(clear);
    auto* canvas =
        new FilledButton(QStringLiteral("キャンバスに展開"), Tone::blue, footerWidget, QStringLiteral("extension"));
    canvas->setObjectName(QStringLiteral("labCanvasButton"));
    // The canvas takes every row that is not refused, whether checked or not; registering takes
    // only checked rows.
    canvas->setToolTip(QStringLiteral("除外された行のほかは、チェックに関係なく読み取った順にキャンバスへ並べます"));
    footer->addWidget(canvas);
    auto* submit = new FilledButton(QStringLiteral("アトリエに一括登録するぜっ！"), Tone::teal, footerWidget,
                                    QStringLiteral("auto_awesome"));
    submit->setObjectName(QStringLiteral("labRegisterButton"));
    submit->setToolTip(QStringLiteral("チェックした行を登録先のカテゴリに登録します"));
    footer->addWidget(submit);
    // Side by side the three buttons need more than a narrow screen has: they stack.
    onNarrow(
        footerWidget, [] { return scaled(560); },
        [footer](bool narrow) { footer->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight); });
    connect(clear, &QPushButton::clicked, this, &PromptLabScreen::clearAll);
    connect(canvas, &QPushButton::clicked, this, &PromptLabScreen::expandOnCanvas);
    connect(submit, &QPushButton::clicked, this, &PromptLabScreen::registerRows);
    return footerWidget;
}

// ---- reading ----

bool PromptLabScreen::isReading() const
{
    // Only a long text started through m_job counts; a short text is parsed synchronously inside
    // readNow and never shows as reading.
    return m_job->isRunning();
}

// The timer restarts on every change, so steady typing reads nothing until a 150 ms pause.
void PromptLabScreen::onTextChanged(bool pasted)
{
    // A paste (or a clear) is read at the next turn; typing once it pauses.
    m_readTimer.start(pasted ? 0 : 150);
}

void PromptLabScreen::flushReading()
{
    // If the timer is not running, nothing is waiting: either the text is unchanged since the last
    // read, or its read has already started.
    if (m_readTimer.isActive()) {
        m_readTimer.stop();
        readNow();
    }
}

// A text of exactly kReadAtOnceLimit characters (60,000) is still parsed here on the GUI thread;
// at 60,001 characters the text goes to the thread.
void PromptLabScreen::readNow()
{
    const QString text = m_input->toPlainText();
    if (text.size() <= kReadAtOnceLimit) {
        // A job still reading an older, longer text is cancelled and its bar hidden, because this
        // short text's result replaces it.
        m_job->cancel();
        m_progress->hide();
        ImportParseJob::Result result = ImportParseJob::run(text, library());
        m_model->setRows(std::move(result.parsed), std::move(result.verdicts), std::move(result.library));
        // The weight column is shown only when at least one row carries a weight.
        m_table->setColumnHidden(ImportPreviewModel::Weight, !m_model->hasWeights());
        updateSummary();
        emit previewReady();
        return;
    }
    // Before the thread starts, the old rows are cleared so nothing stale can be checked or
    // registered, and the placeholder says the text is being read.
    m_progress->setValue(0);
    m_progress->show();
    m_model->clear();
    m_placeholder->setText(QStringLiteral("読み取り中…"));
    m_previewStack->setCurrentWidget(m_placeholder);
    // library() runs here on the GUI thread, so the cache is rebuilt before the job starts rather
    // than inside it.
    m_job->start(text, library());
}

void PromptLabScreen::showResult()
{
    // The job's result replaces the whole model, with verdicts judged against the library that was
    // passed to start.
    ImportParseJob::Result result = m_job->takeResult();
    m_progress->hide();
    m_model->setRows(std::move(result.parsed), std::move(result.verdicts), std::move(result.library));
    // The atelier may have changed while the thread read: judge against the library of now.
    if (m_libraryStale)
        m_model->setLibrary(library());
    // This runs after a possible re-judging, so the weight column follows the final rows.
    m_table->setColumnHidden(ImportPreviewModel::Weight, !m_model->hasWeights());
    updateSummary();
    emit previewReady();
}

// The library is rebuilt only when m_libraryStale is set; otherwise the cached one is returned.
// The order of the adds decides which source a label or spell is found in first.
MaterialImport::Library PromptLabScreen::library()
{
    if (m_libraryStale) {
        // Starts from an empty library so that entries removed from the atelier do not linger.
        m_library = MaterialImport::Library();
        m_library.addRegistered(m_atelier.categories());
        // The built-in list still lends its labels when the user has hidden it.
        m_library.addLabelsOnly(libraryData());
        // Then the works and the toy box, in the order in which the canvas knows spells.
        m_library.addWorks(m_atelier.workFolders());
        m_library.addToyBox(m_atelier.toyBox());
        // Cleared only after the rebuild, so a change reported during the rebuild is not lost.
        m_libraryStale = false;
    }
    return m_library;
}

void PromptLabScreen::onLibraryChanged()
{
    // The flag is set even when there are no rows, so the next read rebuilds the library.
    m_libraryStale = true;
    // The atelier notifies several times per change; one judging afterwards is enough.
    if (m_libraryRefreshQueued || m_model->rowCount() == 0)
        return;
    m_libraryRefreshQueued = true;
    // The queued call runs after the current burst of notifications, so several changes cost only
    // one re-judging.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_libraryRefreshQueued = false;
            // A hidden screen is re-judged later by showEvent, and a running read by showResult;
            // both check the stale flag.
            if (isVisible() && m_libraryStale && !isReading())
                m_model->setLibrary(library());
        },
        Qt::QueuedConnection);
}

void PromptLabScreen::updateSummary()
{
    // While reading, the "reading" placeholder and the progress bar stay up; showResult calls this
    // again when the rows arrive.
    if (isReading())
        return;
    const int rows = m_model->rowCount();
    m_checkAll->setEnabled(rows > 0);
    m_checkNone->setEnabled(rows > 0);
    m_summary->setVisible(rows > 0);
    if (rows == 0) {
        m_summary->setText(QString());
        // Whitespace-only text counts as empty and gets the invitation; any other text that gave
        // no rows gets kNothingReadable.
        m_placeholder->setText(m_input->toPlainText().trimmed().isEmpty() ? kPlaceholder : kNothingReadable);
        m_previewStack->setCurrentWidget(m_placeholder);
        return;
    }
    const ImportPreviewModel::Counts c = m_model->counts();
    // The count of checked rows ends the line, so it changes with every check box through
    // summaryChanged.
    m_summary->setText(
        QStringLiteral("%1として %2 件を読み取りました：新規 %3・登録済み %4・重複 %5・除外 %6　／　チェック %7 件")
            .arg(shapeName(m_model->shape()))
            .arg(rows)
            .arg(c.newRows)
            .arg(c.inLibrary)
            .arg(c.duplicates)
            .arg(c.refused)
            .arg(c.checked));
    m_previewStack->setCurrentWidget(m_table);
}

// ---- actions ----

void PromptLabScreen::registerRows()
{
    // A paste still waiting on the timer is read first. If it is longer than kReadAtOnceLimit,
    // this starts the thread, and the check below asks the user to wait.
    flushReading();
    if (isReading()) {
        Notice::show(this, QStringLiteral("まだ読み取り中だぉ…終わるまで待ってね"));
        return;
    }
    if (m_model->rowCount() == 0) {
        Notice::show(this, kNothingReadable);
        return;
    }
    // Only checked rows are registered; refused or unchecked rows stay out.
    const std::vector<MaterialImport::Row> rows = m_model->checkedRows();
    if (rows.empty()) {
        Notice::show(this, QStringLiteral("登録する行にチェックを入れてね"));
        return;
    }
    const AtelierController::ImportTarget target = m_destination->target();
    // The atelier decides the outcome; each case below only reports it and guides the user.
    const AtelierController::ImportOutcome outcome = m_atelier.importMaterials(rows, target);
    switch (outcome.status) {
    case AtelierController::ImportOutcome::Imported: {
        // categoryIndex points into the atelier's category list after the import, which can
        // include a category just created.
        const Json& category = m_atelier.categories()[size_t(outcome.categoryIndex)];
        // The picker now selects the category the rows went into, so a second import goes to the
        // same place.
        m_destination->choose(json::qs(json::stringOr(category, "name")));
        // Registered in memory; if the file refused it, the failure is what the user reads.
        if (StoreNotices::confirmSaved(this, m_atelier.storage()))
            Notice::show(this, QStringLiteral("✨ %1 件を登録しました").arg(outcome.count));
        break;
    }
    case AtelierController::ImportOutcome::NothingToImport:
        Notice::show(this, QStringLiteral("登録する行にチェックを入れてね"));
        break;
    case AtelierController::ImportOutcome::NoCategory:
        Notice::show(this, QStringLiteral("新しいカテゴリの名前を入れてね"));
        // Both naming problems leave focus in the new-name field so the user can type a different
        // name.
        m_destination->nameField()->setFocus();
        break;
    case AtelierController::ImportOutcome::ReservedName:
        Notice::show(this, QStringLiteral("「%1」は標準カテゴリの名前なので使えません").arg(target.newName));
        m_destination->nameField()->setFocus();
        break;
    // Nothing was registered, so the warning is shown in red instead of a success notice.
    case AtelierController::ImportOutcome::StoreFailed:
        Notice::show(this, QStringLiteral("保存できなかったので、何も登録していません"), Notice::kDefaultMs,
                     Tone::red());
        break;
    }
}

void PromptLabScreen::expandOnCanvas()
{
    // The same flush-and-wait guard as registerRows, so a click right after pasting works on the
    // new text.
    flushReading();
    if (isReading()) {
        Notice::show(this, QStringLiteral("まだ読み取り中だぉ…終わるまで待ってね"));
        return;
    }
    // Indices into rows() and verdicts(), in the order they were read.
    const std::vector<int> usable = m_model->usableRows();
    if (usable.empty()) {
        Notice::show(this, kNothingReadable);
        return;
    }
    QList<PiecePtr> pieces;
    pieces.reserve(qsizetype(usable.size()));
    // One stamp and one time for the whole batch. The ids become lab_<stamp>_0, lab_<stamp>_1 and
    // so on, because pieces.size() is read before each append.
    const QString stamp = Clock::microsText();
    const Clock::LocalTime now = Clock::LocalTime::now();
    for (const int i : usable) {
        const MaterialImport::Row& row = m_model->rows()[size_t(i)];
        const MaterialImport::Verdict& verdict = m_model->verdicts()[size_t(i)];
        // A spell the library knows takes its category's colour, as a tag from the sidebar would.
        const quint32 color = verdict.color ? verdict.color : PuzzleController::kGreyColor;
        // A row without a label shows its spell as the title, and the piece's text is the spell
        // with its weight applied by weightedSpell.
        pieces.append(makePiece({QStringLiteral("lab_%1_%2").arg(stamp).arg(pieces.size()),
                                 row.label.isEmpty() ? row.spell : row.label, MaterialImport::weightedSpell(row), color,
                                 false, 0, QStringLiteral("A"), now}));
    }
    // All pieces are added in one call, in reading order.
    m_puzzle.addPieces(pieces);
    Notice::show(this,
                 QStringLiteral("🧩 %1 個のピースをキャンバスに置きました").arg(pieces.size()));
    emit canvasRequested();
}

void PromptLabScreen::copyRequest()
{
    // Replaces whatever the clipboard held.
    QApplication::clipboard()->setText(aiRequestText());
    Notice::show(this, QStringLiteral("📋 AIへの依頼文をコピーしました。チャットAIに貼り付けてね"));
}

// Asks for the JSON array of "l"/"v" objects that the box's placeholder shows as its example.
QString PromptLabScreen::aiRequestText()
{
    return QStringLiteral("画像生成AIで使うプロンプトの素材を作ってください。\n"
                          "テーマ：（ここに作りたい素材のテーマを書いてください）\n"
                          "数：50個\n"
                          "\n"
                          "答えは次の形のJSON配列だけにしてください。前後の説明は要りません。\n"
                          "[{\"l\": \"日本語の短い名前\", \"v\": \"英語のプロンプト\"}, …]\n"
                          "・\"l\" は日本語で10文字くらいまで\n"
                          "・\"v\" は画像生成AIに通じる英語のタグ（カンマ区切りで複数でもかまいません）\n"
                          "・同じ \"v\" は2回使わないでください");
}

void PromptLabScreen::clearAll()
{
    // Clearing a non-empty box removes more than one character, so onTextChanged sets a zero
    // timer; flushReading then reads the empty text at once, emptying the model and showing the
    // placeholder.
    m_input->clear();
    flushReading();
}

// ---- look ----

void PromptLabScreen::restyle()
{
    // The flag stops a nested call from restyling again while a restyle is still running.
    if (m_restyling)
        return;
    m_restyling = true;
    // Re-applies the side bar width at the current scale.
    fitSideBar();
    m_side->setStyleSheet(QStringLiteral("QWidget#labSideBar { background: %1; }")
                              .arg(Tone::css(Tone::withAlpha(argb(currentTheme().secondary), 0.5))));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(textPx(14));
    m_input->setFont(mono);
    m_input->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: transparent; color: %1; }").arg(Tone::css(Tone::text())));
    // A fixed height, so the preview below takes the rest of the column.
    m_inputFrame->setFixedHeight(scaled(200));
    QFont tableFont = font();
    tableFont.setPixelSize(textPx(13));
    m_table->setFont(tableFont);
    m_table->horizontalHeader()->setFont(tableFont);
    m_table->verticalHeader()->setFont(tableFont);
    m_table->verticalHeader()->setDefaultSectionSize(scaled(26));
    // Initial widths for every column but Spell, which stretches.
    m_table->setColumnWidth(ImportPreviewModel::Check, scaled(34));
    m_table->setColumnWidth(ImportPreviewModel::Label, scaled(200));
    m_table->setColumnWidth(ImportPreviewModel::Weight, scaled(56));
    m_table->setColumnWidth(ImportPreviewModel::State, scaled(230));
    m_progress->setFixedHeight(scaled(6));
    restyleTree(this);
    m_restyling = false;
}

void PromptLabScreen::fitSideBar()
{
    // setFixedWidth sets both the minimum and the maximum, so the narrow strip has to lift both
    // limits to fill the width.
    if (m_narrow) {
        m_side->setMinimumWidth(0);
        m_side->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        m_side->setFixedWidth(scaled(150));
    }
}

void PromptLabScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The queued refresh in onLibraryChanged skips a hidden screen, so rows judged against an old
    // library are judged again when the screen appears.
    if (m_libraryStale && m_model->rowCount() > 0 && !isReading())
        m_model->setLibrary(library());
}

void PromptLabScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Restyled after the theme has been applied everywhere: changing style sheets while the
    // application re-polishes its widgets is not safe.
    if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(
            this, [this] { restyle(); }, Qt::QueuedConnection);
}
