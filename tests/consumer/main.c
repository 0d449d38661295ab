/* One call through the installed module: a fresh module is not initialised. */
#include <stdio.h>

#include "RavoFax.h"

int main(void) {
    int ok = VelomaIsInit() == 0 && VelomaFaxLastErrorCode() == 0;
    printf("consumer: %s\n", ok ? "ok" : "unexpected state");
    return ok ? 0 : 1;
}
