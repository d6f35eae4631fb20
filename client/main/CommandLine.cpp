/*
 * Maps positional arguments onto the fields. In the stdin form, readPassword() must follow parse()
 * to fill in the password.
 */
#include "main/CommandLine.h"

CommandLine CommandLine::parse(const QStringList& arguments)
{
    CommandLine line;
    // With the flag first, the other arguments move left by one: "--password-stdin alice T A"
    // gives user alice, title T and address A. Missing positions become empty strings through
    // value().
    if (arguments.value(0) == QLatin1String("--password-stdin")) {
        line.passwordOnInput = true;
        line.userName = arguments.value(1);
        line.feedTitle = arguments.value(2);
        line.feedAddress = arguments.value(3);
        return line;
    }
    line.userName = arguments.value(0);
    line.password = arguments.value(1);
    line.feedTitle = arguments.value(2);
    line.feedAddress = arguments.value(3);
    return line;
}

void CommandLine::readPassword(QIODevice& input)
{
    if (!passwordOnInput) {
        return;
    }
    QByteArray text = input.readLine(1024);
    while (text.endsWith('\n') || text.endsWith('\r')) {
        text.chop(1);
    }
    password = QString::fromUtf8(text);
}
