#pragma once
// The new-channel dialog: proposes a free name ("Blank", "Blank2", ...), checks the name typed,
// and on OK makes an empty channel of that name with the new-channel defaults, writes its
// channel file at once and selects it in the main window's channel combo. Cancel (or closing
// the dialog any other way) sets the main window's FormCanceled.

#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>

namespace Ui {
class fNewChannel;
}

inline constexpr int MaxChannelNameLength = 64;

class fNewChannel : public QDialog {
    Q_OBJECT
public:
    static fNewChannel& instance();
    static bool isLoaded();
    static void unload();
    ~fNewChannel() override;

    QString ProposedName() const;  // the text box's text

public slots:
    void OKButton_Click();
    void CancelButton_Click();

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit fNewChannel(QWidget* owner);
    void Form_Load();
    void TextChannel_KeyPress(int key, bool& discard);

    std::unique_ptr<Ui::fNewChannel> ui;
    bool accepted_ = false;
    static QPointer<fNewChannel> instance_;
};
