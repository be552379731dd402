#pragma once

#include "core/controllers/atelier_controller.h"
#include "desktop/widgets/styled_parts.h"

#include <QWidget>

#include <vector>

class QComboBox;

// A row of round colour swatches for the new category; one of them is always chosen.
class ColorSwatches final : public QWidget, public Restylable {
    Q_OBJECT
public:
    explicit ColorSwatches(QWidget* parent = nullptr);
    static const std::vector<quint32>& colors();
    quint32 color() const { return colors()[size_t(m_current)]; }
    int current() const { return m_current; }
    void setCurrent(int index);
    // The square a swatch is painted in.
    QRect swatchRect(int index) const;
    QSize sizeHint() const override;
    void restyle() override;

signals:
    void colorChanged(quint32 color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int m_current = 0;
};

// Where an import goes: one of the user's categories, or a new one named here with a colour.
class ImportDestination final : public QWidget {
    Q_OBJECT
public:
    explicit ImportDestination(AtelierController& atelier, QWidget* parent = nullptr);

    bool isNewCategory() const;
    QString newName() const;
    AtelierController::ImportTarget target() const;
    // Makes the category of that name the destination (the next import joins the last one).
    void choose(const QString& categoryName);
    // Fills the list from the atelier's categories, keeping the choice by name.
    void refresh();

    QComboBox* list() const { return m_list; }
    OutlinedField* nameField() const { return m_name; }
    ColorSwatches* swatches() const { return m_swatches; }

private:
    void updateNewParts();

    AtelierController& m_atelier;
    QComboBox* m_list = nullptr;
    OutlinedField* m_name = nullptr;
    ColorSwatches* m_swatches = nullptr;
};
