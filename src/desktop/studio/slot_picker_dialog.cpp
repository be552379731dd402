/*
 * Builds a scrollable picker with one titled group of clickable chips per folder, one chip for
 * each object entry in the folder's "items" array. Folders that have no such entries are left out.
 * A chip emits `chosen` with its own copy of the entry and then accepts. The "❌ 解除" button emits a
 * null Json instead. Losing window activation after having been active rejects the dialog, so
 * clicking elsewhere acts like "閉じる".
 */
#include "desktop/studio/slot_picker_dialog.h"

#include "core/controllers/atelier_records.h"
#include "desktop/studio/studio_style.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"
#include "desktop/widgets/flow_layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

SlotPickerDialog::SlotPickerDialog(const std::vector<Json>& workFolders, const QString& role, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("pcPicker"));
    setWindowTitle(role + QStringLiteral(" を選択"));
    resize(scaled(460), scaled(420));

    auto* layout = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* list = new QVBoxLayout(content);

    auto* clear = new QPushButton(QStringLiteral("❌ 解除"), content);
    clear->setObjectName(QStringLiteral("pickerClear"));
    clear->setCursor(Qt::PointingHandCursor);
    // A null record tells the receiver to clear the slot rather than fill it.
    connect(clear, &QPushButton::clicked, this, [this] { choose(Json(nullptr)); });
    auto* clearRow = new QHBoxLayout;
    clearRow->addWidget(clear);
    clearRow->addStretch(1);
    list->addLayout(clearRow);

    // One sheet is shared by the clear button and every work chip, so all of them look alike. At
    // scale 1 this gives a 12px radius and 4px by 10px padding.
    const QString chipStyle =
        QStringLiteral("QPushButton { border: 1px solid %1; border-radius: %2px;"
                       " padding: %3px %4px; background: %5; }")
            .arg(Tone::css(Tone::withAlpha(Tone::grey(), 0.5)), QString::number(scaled(12)), QString::number(scaled(4)),
                 QString::number(scaled(10)), Tone::css(Tone::withAlpha(Tone::highlight(), 0.06)));
    clear->setStyleSheet(chipStyle);
    for (const Json& folder : workFolders) {
        // A folder with no "items", or with "items" that is not an array, yields no works.
        // Non-object entries are dropped one by one.
        const Json* items = json::present(folder, "items");
        std::vector<const Json*> works;
        if (items && items->is_array()) {
            for (const Json& work : *items) {
                if (work.is_object())
                    works.push_back(&work);
            }
        }
        // Skipped so that no folder header is shown without any chips under it.
        if (works.empty())
            continue;
        auto* name = new QLabel(json::qs(json::stringOr(folder, "name")), content);
        name->setObjectName(QStringLiteral("pickerFolder"));
        studio::setPixelFont(name, 13, true);
        list->addWidget(name);
        auto* chips = new QWidget(content);
        auto* flow = new FlowLayout(chips, scaled(6), scaled(6));
        // A long work name is cut to the row rather than widening the dialog.
        flow->setFitsItemsToRow(true);
        for (const Json* work : works) {
            auto* chip = new QPushButton(atelier::textOf(*work, {"l", "name"}), chips);
            chip->setObjectName(QStringLiteral("pickerWork"));
            chip->setCursor(Qt::PointingHandCursor);
            chip->setStyleSheet(chipStyle);
            // Copied by value: `works` points into `workFolders`, which is only borrowed for the
            // constructor, so the lambda must own its record.
            const Json record = *work;
            connect(chip, &QPushButton::clicked, this, [this, record] { choose(record); });
            flow->addWidget(chip);
        }
        list->addWidget(chips);
        list->addWidget(studio::divider(content));
    }
    // Keeps the groups packed at the top when they are shorter than the scroll area.
    list->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("pickerClose"));
    // Closing rejects without emitting `chosen`, so the slot stays as it was.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

bool SlotPickerDialog::event(QEvent* event)
{
    // Only a deactivation that follows a real activation counts, so a deactivation before the
    // dialog was ever active does not close it.
    if (event->type() == QEvent::WindowActivate)
        m_wasActive = true;
    else if (event->type() == QEvent::WindowDeactivate && m_wasActive && isVisible())
        QTimer::singleShot(0, this, &QDialog::reject);
    return QDialog::event(event);
}

void SlotPickerDialog::choose(const Json& record)
{
    // The signal is emitted before `accept`, so receivers get the record while the dialog is still
    // open.
    emit chosen(record);
    accept();
}
