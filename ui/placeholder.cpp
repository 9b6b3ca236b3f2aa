// The screens library starts here.
