#pragma once
// The side of an open item as a column of test data (several test files of
// this folder use it).
#include "core/moneyposting.h"

#include <QMetaType>

Q_DECLARE_METATYPE(kelvo::posting::Side)
