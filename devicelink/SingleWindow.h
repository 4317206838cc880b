#pragma once
// Holder of a window that exists at most once: created on first use, destroyed by unload. The
// application's end (aboutToQuit) unloads it while the windowing layer still runs; a holder that
// outlives the application lets go of its window without destroying it, because a widget cannot
// be destroyed once the application object is gone.

#include <QCoreApplication>
#include <QObject>

#include <memory>

template <typename Window>
class SingleWindow {
public:
    SingleWindow() = default;
    SingleWindow(const SingleWindow&) = delete;
    SingleWindow& operator=(const SingleWindow&) = delete;

    ~SingleWindow()
    {
        if (!QCoreApplication::instance())
            (void)window_.release();
    }

    // The window, made by make() when there is none.
    template <typename Make>
    Window& get(Make make)
    {
        if (!window_) {
            window_ = make();
            if (!quitHooked_ && QCoreApplication::instance()) {
                quitHooked_ = true;
                QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                                 [this] { unload(); });
            }
        }
        return *window_;
    }

    bool isLoaded() const { return window_ != nullptr; }
    void unload() { window_.reset(); }

private:
    std::unique_ptr<Window> window_;
    bool quitHooked_ = false;
};
