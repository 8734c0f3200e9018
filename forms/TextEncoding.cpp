// Text encodings of settings files (being written).
