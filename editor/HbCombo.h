#pragma once
// The MAC refresh interval box: the interval in seconds (0 to 255, 0 meaning disabled) typed in a
// text box (Text1) that lies over the text part of a drop-down (Combo1) whose one entry,
// "Disabled", sets 0. It edits a member's MAC refresh interval over the member grid.
//
// A form whose instance is named HbCombo as well promotes it to the class "::HbCombo", so that
// the form's member of that name does not hide the class.

#include <QWidget>

#include <cstdint>

class QComboBox;
class QKeyEvent;
class QLineEdit;

class HbCombo : public QWidget {
    Q_OBJECT
    Q_PROPERTY(quint8 Value READ Value WRITE setValue)

public:
    explicit HbCombo(QWidget* parent = nullptr);

    // The interval in seconds; setting it shows it in the text box.
    void setValue(std::uint8_t seconds);
    std::uint8_t Value() const { return value; }
    // Opens the control on no interval of the host's (the value it edits is unknown): it shows 0,
    // and the next interval entered (a digit typed, then a valid entry, or "Disabled" picked)
    // raises NewHb whatever it is, 0 included. Setting Value ends this.
    void setNoValue();

    // Checks the text box and stores the interval: an empty box counts as 0, a number above 255
    // is refused with a message.
    bool ValidEntery();

    QLineEdit* Text1() const { return text; }
    QComboBox* Combo1() const { return combo; }

    QSize sizeHint() const override;

signals:
    // BestTab is the index of the control that should take the focus next (NextTabControl).
    void TabClick(qint16 BestTab);
    // The interval changed (against the value the control held when it last received the focus),
    // or one was entered after setNoValue.
    void NewHb();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void controlGotFocus();
    void textChanged();
    bool textKeyDown(const QKeyEvent& key);
    bool textKeyPress(const QKeyEvent& key);
    void commit();
    void reportNewHb();
    void comboPick();
    bool comboKeyDown(const QKeyEvent& key);

    QLineEdit* text = nullptr;
    QComboBox* combo = nullptr;
    std::uint8_t value = 0;
    std::uint8_t EntryValue = 0;
    bool Opening = false;
    bool noValue = false;  // opened on no interval (setNoValue) and no entry reported since
    bool typed = false;    // a digit was typed since the value was set
};
