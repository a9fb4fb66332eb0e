// RedBook: CD audio devices. This platform finds no CD device.
#pragma once

namespace RedBook
{
void init();
void destroy();
} // namespace RedBook
