#pragma once

#include "core/controllers/atelier_deck.h"

#include <QWidget>

#include <array>

class AtelierController;
class QPushButton;
class QVBoxLayout;

// The centre of the external sender: the combine mode chips above the deck, whose slot groups
// come from the core for the mode in use.
class SenderDeck final : public QWidget {
    Q_OBJECT
public:
    explicit SenderDeck(AtelierController& controller, QWidget* parent = nullptr);

    deck::CombineMode combineMode() const { return m_mode; }
    void setCombineMode(deck::CombineMode mode);
    // Sizes and colours again, for a new scale or theme; rebuilds the deck.
    void applyScale();
    // Tighter chips, margins and cards for the small window of the mini remote.
    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }

signals:
    void slotTapped(int slotIndex);
    void copyRequested(const deck::Group& group);
    void dispatchRequested();

private:
    void refreshModeChips();
    void rebuildDeck();
    QWidget* buildGroup(const deck::Group& group);

    AtelierController& m_controller;
    deck::CombineMode m_mode = deck::CombineMode::single;
    std::array<QPushButton*, 4> m_modeChips{};
    QWidget* m_deck = nullptr;
    QVBoxLayout* m_deckLayout = nullptr;
    bool m_compact = false;
};
