// Signed-in Microsoft accounts and the device-code sign-in.

export interface Account {
  uuid: string;
  name: string;
  addedAt: number;
  skinUrl?: string | null;
  skinVariant?: string | null;
}

export interface SignInStart {
  userCode: string;
  verificationUri: string;
  expiresIn: number;
}
