#include "online/social/QRLNKeyChain.h"

QRLNKeyChain& QRLNKeyChain::getInstance() {
  static QRLNKeyChain keyChain;
  return keyChain;
}
