#pragma once

// Looks at the network state once; nothing is dialled and the outcome is not used.
void checkInternetConnection();
