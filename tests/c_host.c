/* A plain C89 host: it links the module the ordinary way and calls a few exports. */
#include <stdio.h>
#include <string.h>

#include "RavoFax.h"

int main(void) {
    int failures = 0;
    if (VelomaIsInit() != 0) failures++;
    if (VelomaFaxLastErrorCode() != 0 || strcmp(VelomaFaxLastErrorMsg(), "") != 0) failures++;
    if (VelomaFaxInit("no-such-directory-here") != 0 || VelomaFaxLastErrorCode() != RAVOFAX_ERR_CONF_NOT_FOUND)
        failures++;
    VelomaFaxExit();
    printf("c_host: %d failures\n", failures);
    return failures == 0 ? 0 : 1;
}
