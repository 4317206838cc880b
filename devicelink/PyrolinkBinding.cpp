#include "devicelink/PyrolinkBinding.h"

#include "platform/ui/MsgBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

struct Binding {
    QString file;                      // empty: the usual file in the program's folder
    std::unique_ptr<QLibrary> library; // stays loaded for the life of the process once bound
    std::vector<std::unique_ptr<QLibrary>> retired;  // earlier files, kept loaded (see below)
    PyrolinkExports exports;
    bool bound = false;
    QString error;
};

Binding& binding()
{
    static Binding b;
    return b;
}

template <typename Fn>
bool bindExport(QLibrary& library, const char* name, Fn& fn, QString& error)
{
    fn = reinterpret_cast<Fn>(library.resolve(name));
    if (fn)
        return true;
    error = QStringLiteral("Unable to find the function %1 in the flash loader library %2")
                .arg(QLatin1String(name), QDir::toNativeSeparators(library.fileName()));
    return false;
}

bool bindAll(Binding& b)
{
    const QString file = PyrolinkLibraryFile();
    auto library = std::make_unique<QLibrary>(file);
    if (!library->load()) {
        b.error = QStringLiteral("Unable to load the flash loader library %1\n%2")
                      .arg(QDir::toNativeSeparators(file), library->errorString());
        return false;
    }
    PyrolinkExports e;
    QString error;
    const bool ok = bindExport(*library, "InitCom", e.InitCom, error)
        && bindExport(*library, "CloseCom", e.CloseCom, error)
        && bindExport(*library, "FlashLoad", e.FlashLoad, error)
        && bindExport(*library, "GetDllStatus", e.GetDllStatus, error)
        && bindExport(*library, "SetDllStatus", e.SetDllStatus, error)
        && bindExport(*library, "C_Delay", e.C_Delay, error);
    if (!ok) {
        b.error = error;
        return false;
    }
    b.library = std::move(library);
    b.exports = e;
    b.bound = true;
    b.error.clear();
    return true;
}

}  // namespace

QString PyrolinkLibraryFile()
{
    const Binding& b = binding();
    if (!b.file.isEmpty())
        return b.file;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libpyrolink.so"));
}

void SetPyrolinkLibraryFile(const QString& path)
{
    Binding& b = binding();
    b.file = path;
    b.bound = false;
    b.exports = {};
    b.error.clear();
    // The library object is kept (not unloaded): a worker of an earlier load may still run in it.
    if (b.library)
        b.retired.push_back(std::move(b.library));
}

const PyrolinkExports* BindPyrolink(QWidget* errorOwner)
{
    Binding& b = binding();
    if (b.bound || bindAll(b))
        return &b.exports;
    Beep();
    MsgBox(b.error, MsgButtons::OK, QStringLiteral("Error"), MsgIcon::Critical, 1, errorOwner);
    return nullptr;
}

QString PyrolinkBindError()
{
    return binding().error;
}

// ---- The host side: the library's message boxes ----
//
// The library calls this from its worker thread (or, for a port that does not open, from the
// caller's thread inside InitCom). The box is shown on the GUI thread, owned by the window that
// started the load, and the worker waits until it has been closed. The GUI thread runs its poll
// of the library meanwhile, which lets the queued call in: no deadlock.

namespace {

QPointer<QWidget>& boxOwner()
{
    static QPointer<QWidget> owner;
    return owner;
}

void showLibraryBox(const QString& text, const QString& title)
{
    MsgBox(text, MsgButtons::OK, title, MsgIcon::None, 1, boxOwner().data());
}

}  // namespace

void SetPyrolinkBoxOwner(QWidget* owner)
{
    boxOwner() = owner;
}

extern "C" __attribute__((visibility("default"))) void PyrolinkHostMessageBox(const char* text, const char* title);
static_assert(std::is_same_v<decltype(&PyrolinkHostMessageBox), PyrolinkHostMessageBoxFn>,
              "the host's box function must have the type the library calls it with");

void PyrolinkHostMessageBox(const char* text, const char* title)
{
    const QString boxText = QString::fromLocal8Bit(text ? text : "");
    const QString boxTitle = QString::fromLocal8Bit(title ? title : "");
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        std::fprintf(stderr, "[%s] %s\n", qUtf8Printable(boxTitle), qUtf8Printable(boxText));
        return;
    }
    if (QThread::currentThread() == app->thread()) {
        showLibraryBox(boxText, boxTitle);
        return;
    }
    QMetaObject::invokeMethod(app, [&] { showLibraryBox(boxText, boxTitle); }, Qt::BlockingQueuedConnection);
}
