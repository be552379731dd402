#pragma once

#include "desktop/widgets/styled_parts.h"

#include <QAbstractButton>

// An entry of the options screen's left column: icon and label, marked while its section is shown.
class SectionEntry final : public QAbstractButton, public Restylable {
    Q_OBJECT
public:
    SectionEntry(int section, const QString& iconName, const QString& label, QWidget* parent = nullptr);
    int section() const { return m_section; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QSize sizeHint() const override;
    void restyle() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_section;
    QString m_icon;
    bool m_selected = false;
};

// A theme swatch: a circle in the theme's primary colour with its name below; the applied theme's
// swatch carries a ring in the highlight colour and a check mark.
class ThemeSwatch final : public QAbstractButton, public Restylable {
    Q_OBJECT
public:
    explicit ThemeSwatch(int index, QWidget* parent = nullptr);
    int index() const { return m_index; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QSize sizeHint() const override;
    void restyle() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont nameFont() const;

    int m_index;
    bool m_selected = false;
};

// A cartridge tile: its name over its letter, filled with the highlight colour when it is current.
class CartridgeTile final : public QAbstractButton, public Restylable {
    Q_OBJECT
public:
    explicit CartridgeTile(const QString& id, QWidget* parent = nullptr);
    QString id() const { return m_id; }
    QString name() const { return m_name; }
    bool isCurrent() const { return m_current; }
    void setState(const QString& name, bool current);
    QSize sizeHint() const override;
    void restyle() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_id;
    QString m_name;
    bool m_current = false;
};
