// The host header must compile as C++98 too.
#include "RavoFax.h"

int ravofax_header_check_cxx() { return sizeof(tag_FAX_SEND_DETAIL_INFO) == 664 ? 0 : 1; }
