#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstring>

/// Collects the warnings of one logging category while it lives (main thread only; the messages
/// of every other category go on to the handler that was there before).
class LogCapture
{
public:
    explicit LogCapture(const char* category) : category_(category)
    {
        current() = this;
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList warnings;

private:
    static LogCapture*& current()
    {
        static LogCapture* capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        LogCapture* self = current();
        if (self && context.category && std::strcmp(context.category, self->category_) == 0) {
            if (type == QtWarningMsg) self->warnings.append(text);
            return;
        }
        if (self && self->previous_) self->previous_(type, context, text);
    }

    const char* category_;
    QtMessageHandler previous_ = nullptr;
};
