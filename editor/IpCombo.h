#pragma once
// The IP box with the "Global" choice: an IpBoxLarge (IpBox) lying over the text part of a
// drop-down (Combo1) whose one entry, "Global", puts the channel's global subnet mask into the
// box. It edits a member's subnet mask over the member grid.

#include <QWidget>

class IpBoxLarge;
class QComboBox;
class QKeyEvent;

class IpCombo : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString IpValue READ IpValue WRITE setIpValue)
    Q_PROPERTY(QString IpGlobal READ IpGlobal WRITE setIpGlobal)

public:
    explicit IpCombo(QWidget* parent = nullptr);

    // The IP box's validation, with all its checks and messages.
    bool ValidEntery();

    void setIpValue(const QString& text);
    void setNoIpValue();  // IpBoxLarge::setNoIpValue of the box
    QString IpValue() const;

    // The address text a "Global" choice puts into the box; the host passes the channel's global
    // mask before it shows the editor. A global text that is no address or 0.0.0.0 gives nothing:
    // "Global" taken then leaves the box as it is.
    void setIpGlobal(const QString& text);
    QString IpGlobal() const { return globalText; }

    IpBoxLarge* IpBox() const { return ipBox; }
    QComboBox* Combo1() const { return combo; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void NewIp();
    void TabClick(qint16 BestFit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ipBoxTabClick();
    void ipBoxEnterEdit();
    bool globalOffered() const;
    void comboPick();
    bool comboKeyDown(const QKeyEvent& key);
    int arrowWidth() const;

    IpBoxLarge* ipBox = nullptr;
    QComboBox* combo = nullptr;
    QString globalText;
};
