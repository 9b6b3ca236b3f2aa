// The image collection starts here.
