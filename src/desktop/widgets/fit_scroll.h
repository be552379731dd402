#pragma once

#include <Qt>

#include <functional>

class QScrollArea;
class QString;
class QWidget;

// A frameless scroll area around `content` that lets it fill the area when there is room and
// scrolls once the window is smaller than what the content needs, so that a short or narrow
// window cuts nothing off. The content is resized to the area's width; `sideways` decides whether
// a content wider than that scrolls sideways or has to fit (Qt::ScrollBarAlwaysOff).
QScrollArea* fitScroll(QWidget* content, QWidget* parent, const QString& name,
                       Qt::ScrollBarPolicy sideways = Qt::ScrollBarAlwaysOff);

// Below this width (scaled) a part of a screen stacks the cards of a row one above the other.
constexpr int kStackBelow = 560;

// Runs `apply(narrow)` now and again whenever `watched` becomes narrower than `threshold()` logical
// pixels or stops being so; the threshold is read anew on each resize and scale change, so that it
// may follow the scale. Inside a scroll area the width that counts is the one the area shows. For
// layouts that turn a row into a column on narrow screens.
void onNarrow(QWidget* watched, std::function<int()> threshold, std::function<void(bool)> apply);
