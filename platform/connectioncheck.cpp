#include "connectioncheck.h"

#include <QNetworkInformation>

void checkInternetConnection()
{
    if (QNetworkInformation::loadDefaultBackend())
        (void)QNetworkInformation::instance()->reachability();
}
