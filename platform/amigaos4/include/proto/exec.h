#include "../amigaos4.h"
