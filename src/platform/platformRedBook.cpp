#include "platform/platformRedBook.h"

void RedBook::init() {}
void RedBook::destroy() {}
