#include "search/search.hpp"

SearchState search_state;
