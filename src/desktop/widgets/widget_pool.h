#pragma once

#include <QWidget>

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

// The widgets that show a list which is shown again on every change. Widgets are made only when the
// list grows and are hidden, not deleted, when it shrinks, so a refresh never rebuilds what exists.
// The widgets belong to their Qt parents; the pool only keeps them in list order.
template <typename W> class WidgetPool final {
public:
    // `make(index)` creates the widget for list position `index` and puts it in its place.
    explicit WidgetPool(std::function<W*(int index)> make)
        : m_make(std::move(make))
    {
    }

    // Shows the first `count` widgets, each after `update(widget, index)`, and hides the rest.
    template <typename Update> void showFirst(int count, Update&& update)
    {
        while (size() < count)
            m_widgets.push_back(m_make(size()));
        for (int i = 0; i < size(); ++i) {
            W* widget = m_widgets[static_cast<std::size_t>(i)];
            if (i < count)
                update(widget, i);
            widget->setVisible(i < count);
        }
    }

    // Every widget made so far, shown or hidden, in list order.
    int size() const { return static_cast<int>(m_widgets.size()); }
    W* at(int index) const { return m_widgets.at(static_cast<std::size_t>(index)); }
    auto begin() const { return m_widgets.begin(); }
    auto end() const { return m_widgets.end(); }

private:
    std::function<W*(int)> m_make;
    std::vector<W*> m_widgets;
};
