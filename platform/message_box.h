#pragma once

// Every message box of the program goes through ShowMessageBox: no icon, OK or OK and Cancel.
// Tests install a handler that answers the boxes instead of showing them.

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

enum class MessageBoxButtons { Ok, OkCancel };

// What ShowMessageBox returns: the button pressed.
inline constexpr int kMessageBoxOk = 1;
inline constexpr int kMessageBoxCancel = 2;

// Shows a modal box with `text` and `caption` (UTF-8) over `owner` (nullptr: no owner) and
// returns kMessageBoxOk or kMessageBoxCancel. Closing the box without a button counts as
// Cancel, or as OK when OK is its only button. Callable from any thread: the box is shown on
// the user-interface thread and the caller waits for the answer.
int ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                   MessageBoxButtons buttons);

struct MessageBoxRequest {
    QWidget* owner;
    std::string text;
    std::string caption;
    MessageBoxButtons buttons;
};

// Answers every box in place of the user; an empty handler shows real boxes again.
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

// For tests: while it exists, records every box and answers it with `answer`.
class MessageBoxRecorder {
public:
    explicit MessageBoxRecorder(int answer = kMessageBoxOk);
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    void SetAnswer(int answer);
    std::vector<MessageBoxRequest> Boxes() const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
