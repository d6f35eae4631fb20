#include "main/CommandLine.h"

CommandLine CommandLine::parse(const QStringList& arguments)
{
    CommandLine line;
    line.userName = arguments.value(0);
    line.password = arguments.value(1);
    line.feedTitle = arguments.value(2);
    line.feedAddress = arguments.value(3);
    return line;
}
