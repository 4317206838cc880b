#pragma once
// The IP address box: one IPv4 address typed octet by octet with the keyboard alone. Four octet
// fields (N1) separated by dots (Dot1) lie over the mask box (IpEmpty), whose text covers the
// fields when the control is disabled and its mask is enabled. A field that holds three digits
// hands the focus to the next; each octet is checked against its own limits; 0.0.0.0 may pass as
// "no address"; and an address another member of the channel uses as its host address is refused.
//
// The settings a host window keeps for each instance (limits, start value, font size, widths,
// colours, mask text) are properties, so the window's form sets them. Widths are in twips.

#include "core/ChannelRecord.h"

#include <QColor>
#include <QWidget>

#include <array>
#include <cstdint>

class QLineEdit;

class IpBoxLarge : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool IpEmptyEnable READ IpEmptyEnable WRITE setIpEmptyEnable)
    Q_PROPERTY(bool IpIsEmpty READ IpIsEmpty)
    Q_PROPERTY(QString IpMaskText READ IpMaskText WRITE setIpMaskText)
    Q_PROPERTY(QString IpValue READ IpValue WRITE setIpValue)
    Q_PROPERTY(QString IpLowLimit READ IpLowLimit WRITE setIpLowLimit)
    Q_PROPERTY(QString IpHighLimit READ IpHighLimit WRITE setIpHighLimit)
    Q_PROPERTY(qint16 ExtraDotWidth READ ExtraDotWidth WRITE setExtraDotWidth)
    Q_PROPERTY(qint16 ExtraWidth READ ExtraWidth WRITE setExtraWidth)
    Q_PROPERTY(float FontSize READ FontSize WRITE setFontSize)
    Q_PROPERTY(QColor BackColorDisabled READ BackColorDisabled WRITE setBackColorDisabled)
    Q_PROPERTY(QColor BackColorEnabled READ BackColorEnabled WRITE setBackColorEnabled)
    Q_PROPERTY(bool EnableMask READ EnableMask WRITE setEnableMask)

public:
    explicit IpBoxLarge(QWidget* parent = nullptr);

    // Disables validation error on an empty box.
    void setIpEmptyEnable(bool enable);
    bool IpEmptyEnable() const { return ipEmptyEnable; }

    // Flag indicating that the IP address is "0.0.0.0" (as the last validation found it).
    bool IpIsEmpty() const { return ipIsEmpty; }

    void setIpMaskText(const QString& text);
    QString IpMaskText() const;

    // The IP address, as "a . b . c . d". Setting it fills the fields without raising an event,
    // moving the focus or changing the value NewIp compares against. A text that is no address
    // leaves the value as it was.
    QString IpValue() const;
    void setIpValue(const QString& text);
    // Opens the box on no address of the host's (the value it edits is unknown): the fields show
    // 0.0.0.0, and once a digit has been typed, the next valid entry raises NewIp whatever address
    // it is, the one shown included. Until then ValidEntery passes without a check or an event:
    // the box left so sets nothing. Setting IpValue ends this.
    void setNoIpValue();
    // Ends the entry in progress, as when the host shows other data under the focus: the fields
    // show the value again (what was typed and not yet accepted is dropped), and until the user
    // types again or the focus comes back, a value set is the one NewIp compares against.
    void EndEntry();

    // Lowest and highest address allowed, octet by octet. Stored as a string.
    void setIpLowLimit(const QString& text);
    QString IpLowLimit() const;
    void setIpHighLimit(const QString& text);
    QString IpHighLimit() const;

    // Extra blank space allocated to the seperating Dot characters (and to every octet field).
    qint16 ExtraDotWidth() const { return extraDotWidth; }
    void setExtraDotWidth(qint16 twips);

    // Extra blank space added to the width of the whole control; half of it is the left inset.
    qint16 ExtraWidth() const { return extraWidth; }
    void setExtraWidth(qint16 twips);

    // The size of the font, in points.
    float FontSize() const;
    void setFontSize(float points);

    // Color displayed when the control is disabled / enabled.
    void setBackColorDisabled(const QColor& color);
    QColor BackColorDisabled() const { return backColorDisabled; }
    void setBackColorEnabled(const QColor& color);
    QColor BackColorEnabled() const { return backColorEnabled; }

    // Enables the display of the IpEmpty mask string.  Displayed when the control is disabled.
    void setEnableMask(bool enable);
    bool EnableMask() const { return enableMask; }

    // Ip Validation routine: checks the typed address against the limits and the channel's host
    // addresses, stores it and reports whether it is valid. Hosts call it when the focus is about
    // to leave the control and keep the focus in the control when it returns false.
    bool ValidEntery();
    // The fields hold an entry not yet checked: they show something other than the stored
    // address (typed since it was set or last checked, or refused).
    bool EntryPending() const;

    QLineEdit* N1(int index) const { return octets.at(static_cast<std::size_t>(index)); }
    QLineEdit* Dot1(int index) const { return dots.at(static_cast<std::size_t>(index)); }
    QLineEdit* IpEmpty() const { return mask; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // Event.  Occurs upon entry of a valid IP address (one that differs from the value the
    // control held when it last received the focus, or any typed after setNoIpValue).
    void NewIp();
    // Event.  Occurs when the control wants to increment to the next tab stop: BestFit is the
    // index of the control to take the focus (NextTabControl).
    void TabClick(qint16 BestFit);
    // Alt+Up or Alt+Down in an octet field.
    void EnterEdit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int fieldIndex(const QObject* object) const;
    bool octetKeyPress(int field, const QKeyEvent& key);
    void octetTextChanged(int field);
    void moveOn(int field);
    void controlGotFocus(QWidget* now);
    void refuse(int field, const QString& text);
    void fillFields();
    void sizeBoxes();
    void arrangeBoxes();
    void applyEnabled();
    void paintBox(QLineEdit* box, const QColor& color);

    std::array<QLineEdit*, 4> octets{};
    std::array<QLineEdit*, 3> dots{};
    QLineEdit* mask = nullptr;

    IpAddress EntryValue;
    IpAddress value;
    IpAddress lowLimit;
    IpAddress highLimit{{255, 255, 255, 255}};
    qint16 extraDotWidth = 29;
    qint16 extraWidth = 100;
    bool Loading = false;
    QColor backColorDisabled;
    QColor backColorEnabled;
    bool enableMask = false;
    bool ipEmptyEnable = false;
    bool ipIsEmpty = false;
    bool ValidationPending = false;
    bool noValue = false;  // opened on no address (setNoIpValue) and no entry reported since
    bool typed = false;    // a digit was typed since the value was set
    bool entryEnded = false;  // EndEntry: no entry since, a value set is the entry's start
    int clickedField = -1;  // the field a mouse press just gave the focus to
};
