#pragma once

#include <QStringList>
#include <QtGlobal>

namespace zelvora::testing {

// Collects what the program writes to its log while it lives, as
// "category: text" lines, instead of letting it reach standard error.
class Warnings {
public:
    Warnings()
    {
        lines.clear();
        previous_ = qInstallMessageHandler(&Warnings::collect);
    }
    ~Warnings() { qInstallMessageHandler(previous_); }
    Warnings(const Warnings&) = delete;
    Warnings& operator=(const Warnings&) = delete;

    static inline QStringList lines;

private:
    static void collect(QtMsgType, const QMessageLogContext& context, const QString& text)
    {
        lines << QString::fromLatin1(context.category ? context.category : "default")
                + QStringLiteral(": ") + text;
    }
    QtMessageHandler previous_ = nullptr;
};

} // namespace zelvora::testing
