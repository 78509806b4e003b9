#pragma once

#include <QDialog>
#include <functional>

// Runs a window modally, or hands it to a test that answers it instead of the user: the answerer works the
// window's own controls while it is shown, and its result is what the answerer left. An empty answerer brings the
// modal run back.
template <class Window> struct ModalSeam {
    using Answerer = std::function<void(Window&)>;
    static Answerer& answerer()
    {
        static Answerer a;
        return a;
    }
    static int run(Window& window)
    {
        if (!answerer())
            return window.exec();
        window.setResult(QDialog::Rejected);
        window.show();
        answerer()(window);
        window.hide();
        return window.result();
    }
};
